/*
 * Builds what() once, as the number, a space and the description.
 */
#include "db/Error.h"

namespace db {

Error::Error(long number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(QString::number(number).toStdString() + ' ' + m_description.toStdString())
{}

} // namespace db
