#pragma once
// Key dispatch: every key-down of the main window decides, in a fixed order, whether it belongs
// to a text being typed, to an open create menu, or to the bound commands. The framework calls
// keyPressed and keyReleased (declared with the sketch callbacks) after setting key and keyCode.
// Whether a key event matches a binding is the bindings' own question (app/shell/key_bindings.h).
