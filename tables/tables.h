#pragma once
// Tables of typed string cells.
