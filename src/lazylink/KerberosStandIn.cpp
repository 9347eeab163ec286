// The one piece of data Qt Network takes from the Kerberos library when it is loaded: the name
// type of a host-based service (RFC 2743, 4.1: 1.2.840.113554.1.2.1.4), which it hands to
// gss_import_name. The real library compares name types by value, so this copy stands for its
// own.
#include <cstdint>

struct ObjectId
{
    std::uint32_t length;
    void *elements;
};

namespace {
char hostBasedServiceBytes[] = "\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x04";
ObjectId hostBasedService = {10, hostBasedServiceBytes};
} // namespace

extern "C" __attribute__((visibility("default"))) ObjectId *GSS_C_NT_HOSTBASED_SERVICE;
ObjectId *GSS_C_NT_HOSTBASED_SERVICE = &hostBasedService;
