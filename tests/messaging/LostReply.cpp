// Preloaded into a sender process: a rename or link onto a name that begins
// with PORLUNE_LOST_REPLY_NAME is done, and then reported as failed (EIO), as
// when a file server carries out a request and its answer is lost in an
// outage. With PORLUNE_LOST_REPLY_VIA=rename such a link is refused (EPERM),
// as a share without hard links refuses it, so the rename is what is lost.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

bool hit(const char* to)
{
    const char* prefix = std::getenv("PORLUNE_LOST_REPLY_NAME");
    if (!prefix || !*prefix || !to)
        return false;
    const char* slash = std::strrchr(to, '/');
    const char* base = slash ? slash + 1 : to;
    return std::strncmp(base, prefix, std::strlen(prefix)) == 0;
}

template<typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int r = real(from, to);
    if (r == 0 && hit(to)) {
        errno = EIO;
        return -1;
    }
    return r;
}

extern "C" int link(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("link");
    const char* via = std::getenv("PORLUNE_LOST_REPLY_VIA");
    if (hit(to) && via && std::strcmp(via, "rename") == 0) {
        errno = EPERM;
        return -1;
    }
    const int r = real(from, to);
    if (r == 0 && hit(to)) {
        errno = EIO;
        return -1;
    }
    return r;
}
