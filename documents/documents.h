#pragma once
// JSON and XML documents.
#include "documents/JSONArray.h"
#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "documents/json_files.h"
#include "documents/json_format.h"
#include "documents/XML.h"
