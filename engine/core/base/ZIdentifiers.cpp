/*
 * Expands the predefined identifier list into one array, whose pointers ZStringTable registers as
 * canonical texts.
 */
#include "engine/core/base/ZIdentifiers.h"

namespace ZId {

#define VY_LIST_IDENTIFIER(id, text) id,
const char *const kAll[] = {VY_PREDEFINED_IDENTIFIERS(VY_LIST_IDENTIFIER)};
#undef VY_LIST_IDENTIFIER

const int kCount = static_cast<int>(sizeof kAll / sizeof kAll[0]);

}  // namespace ZId
