#include "report/SystemReason.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace report {

QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
        return u"fisierul nu exista"_s;
    case EACCES:
    case EPERM:
        return u"accesul nu este permis"_s;
    case EISDIR:
        return u"este un dosar"_s;
    case ENOTDIR:
        return u"o parte a caii nu este un dosar"_s;
    case ELOOP:
        return u"calea are prea multe legaturi simbolice"_s;
    case ENAMETOOLONG:
        return u"numele este prea lung"_s;
    case ENXIO:
    case ENODEV:
        return u"dispozitivul nu raspunde"_s;
    case EIO:
        return u"eroare de citire sau scriere pe disc"_s;
    case ENOSPC:
        return u"nu mai este loc pe disc"_s;
    case EROFS:
        return u"discul este doar pentru citire"_s;
    case EMFILE:
    case ENFILE:
        return u"prea multe fisiere deschise"_s;
    case ENOMEM:
        return u"memorie insuficienta"_s;
    case EAGAIN:
        return u"nu este gata de citire"_s;
    default:
        break;
    }
    return u"eroare de sistem %1"_s.arg(error);
}

} // namespace report
