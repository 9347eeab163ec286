#pragma once

#include "core/net/RequestTable.h"

#include <QString>

// The URL fields: a sender writes the full address here, then sends the bound request object.
struct RequestUrlState
{
#define LUMORA_DECLARE_URL_FIELD(f) QString f;
    LUMORA_URL_FIELDS(LUMORA_DECLARE_URL_FIELD)
#undef LUMORA_DECLARE_URL_FIELD
};
