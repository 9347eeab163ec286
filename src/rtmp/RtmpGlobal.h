#pragma once

// Common declarations of the media-server protocol library.
namespace rtmp {
const char *libraryVersion();
}
