#pragma once
// JSON and XML documents.
