#pragma once

struct CheckedRoutes;
class HttpHost;

// The device-test API under "/api": the self-test's serials and its three reports, every field
// checked (percent-encoded values, names in order). Serials count up per run; a test may hold
// the serial replies back (/_test/devicetest?delay=<ms>).
void addDeviceTestRoutes(CheckedRoutes &routes, bool testRoutes);

// The speed-test pictures of the editions: a picture of a set size sent at a set rate
// (/_test/speedtest?kbps=<n>&bytes=<n>[&fail=1]), so a test steers the bars it shows.
void addSpeedTestRoutes(HttpHost *http, bool testRoutes);
