#pragma once

#include "db/Error.h"

#include <QString>
#include <QStringList>

namespace report {

// One value under a click.
struct EventInfoItem
{
    QString value;
};

// What lies under a click on a page: the labels of the groups that enclose the clicked line,
// outermost first, then the clicked value itself last.
class EventInfo
{
public:
    EventInfo() = default;
    explicit EventInfo(const QStringList &values)
    {
        for (const QString &v : values)
            m_items.push_back({v});
    }

    int count() const { return int(m_items.size()); }
    // Item by 1-based index; throws db::Error for an index outside 1..count.
    const EventInfoItem &item(int index) const
    {
        if (index < 1 || index > count())
            throw db::Error(db::kErrInvalidArgument,
                            QStringLiteral("Indexul %1 nu exista.").arg(index));
        return m_items[std::size_t(index - 1)];
    }
    QStringList values() const
    {
        QStringList all;
        for (const auto &i : m_items)
            all << i.value;
        return all;
    }

private:
    std::vector<EventInfoItem> m_items;
};

} // namespace report
