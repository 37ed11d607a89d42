/*
 * Names, classifies and draws a transporter's handle, borrowing name and kind from its owner and
 * falling back on fixed values without one. The owner is a raw pointer that is not deleted here,
 * so it must stay valid while set.
 */
#include "app/model/TarnwickHandle.h"

#include "app/model/TarnwickTransporter.h"
#include "app/model/scene_drawing.h"
#include "runtime/logging.h"

TarnwickHandle::TarnwickHandle(TarnwickTransporter* owner, float radius) : radius(radius), owner_transporter(owner) {}

TarnwickHandle::~TarnwickHandle() { ostrel::console("TarnwickHandle destroyed: ", id); }

std::string TarnwickHandle::display_name() {
    if (owner_transporter == nullptr) return "Handle";
    return owner_transporter->display_name() + "(Handle)";
}

TarnwickEntity* TarnwickHandle::owner() { return owner_transporter; }

int TarnwickHandle::kind() { return owner_transporter == nullptr ? TRANSPORTER : owner_transporter->kind(); }

void TarnwickHandle::draw(TarnwickCanvas* g) {
    if (g == nullptr) return;
    draw_entity_icon(g, *this, icon_position, alpha, 48.0f);
}
