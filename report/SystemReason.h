#pragma once

#include <QString>

namespace report {

// The reason for a failed system call, in Romanian, for the messages that name a file: the C
// library speaks the system's language, which on a server is English.
QString systemReason(int error);

} // namespace report
