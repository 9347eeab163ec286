#pragma once

// The system's font configuration, loaded before Qt's first font lookup. fontconfig's own start
// also reads every optional rule file it ships, enabled or not (about twenty more files to parse
// here), only so that its listing tool can describe them; this load reads the enabled ones, the
// same rules and folders and caches, so every font and its rendering stay as they were.
namespace FontConfiguration {

// Loads and installs the configuration; called before anything looks a font up. Not when
// fontconfig's debugging is on (FC_DEBUG, which only its own start reads) or the configuration
// names no cache folder (its own start then adds one). Returns whether it did; otherwise
// fontconfig starts as usual at the first lookup.
bool loadAhead();

} // namespace FontConfiguration
