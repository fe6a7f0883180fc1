/*
 * Turns a system error number into a message: a fixed table of common file and device errors gives
 * a Romanian text followed by the symbolic code, and any other number falls back to the number and
 * the C library's own text.
 */
#include "report/SystemReason.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace report {

// A reason an export or a saved report hardly meets keeps the system's own text beside its number.
QString systemReason(int error)
{
    struct Reason
    {
        int error;
        const char *code;
        const char16_t *text;
    };
    static constexpr Reason kReasons[] = {
        {EACCES, "EACCES", u"permisiune refuzata"},
        {EPERM, "EPERM", u"operatie nepermisa"},
        {ENOENT, "ENOENT", u"fisierul sau dosarul nu exista"},
        {ENOTDIR, "ENOTDIR", u"o parte a drumului nu este un dosar"},
        {EISDIR, "EISDIR", u"este un dosar"},
        {ELOOP, "ELOOP", u"prea multe legaturi simbolice la rand"},
        {ENAMETOOLONG, "ENAMETOOLONG", u"numele este prea lung"},
        {ENOSPC, "ENOSPC", u"nu mai este loc pe disc"},
        {EDQUOT, "EDQUOT", u"cota de disc a utilizatorului este depasita"},
        {EFBIG, "EFBIG", u"fisierul ar trece de marimea permisa"},
        {EROFS, "EROFS", u"sistemul de fisiere este doar pentru citire"},
        {EIO, "EIO", u"eroare de intrare/iesire"},
        {EPIPE, "EPIPE", u"cititorul a inchis tubul"},
        {ENXIO, "ENXIO", u"dispozitivul nu exista sau nu are cititor"},
        {ENODEV, "ENODEV", u"dispozitivul nu primeste scriere"},
        {ETXTBSY, "ETXTBSY", u"fisierul este un program care ruleaza"},
        {EBUSY, "EBUSY", u"fisierul sau dispozitivul este ocupat"},
        {EMFILE, "EMFILE", u"prea multe fisiere deschise"},
        {ENFILE, "ENFILE", u"prea multe fisiere deschise in sistem"},
        {ENOMEM, "ENOMEM", u"memorie insuficienta"},
        {EAGAIN, "EAGAIN", u"nu este gata de citire"},
    };
    // The scan stops at the first matching entry; EACCES, for example, yields "permisiune refuzata
    // (EACCES)".
    for (const Reason &r : kReasons)
        if (r.error == error)
            return u"%1 (%2)"_s.arg(QString::fromUtf16(r.text), QLatin1String(r.code));
    // An unlisted number gets strerror's text, in the system's language and read in the local
    // 8-bit encoding.
    return u"eroare de sistem %1: %2"_s.arg(error).arg(
        QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace report
