#pragma once
// Tables of typed string cells.
#include "tables/Table.h"
#include "tables/TableRow.h"
#include "tables/table_io.h"
#include "tables/table_text.h"
