// rv-bench-translate
// Times the T-SQL to SQLite translation on long chains of '+' whose text literal stands at the far
// end, the case that spreads a concatenation through the whole chain: the time a term should stay
// flat as the chain grows.

#include "db/SqliteDialect.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int main()
{
    for (const int terms : {2000, 8000, 32000}) {
        QString tsql = QStringLiteral("SELECT a0");
        for (int i = 1; i < terms; ++i)
            tsql += QStringLiteral(" + a%1 / b%1").arg(i);
        tsql += QStringLiteral(" + 'x' FROM t");
        QElapsedTimer t;
        t.start();
        const QString sqlite = db::translateToSqlite(tsql);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        std::printf("%6d terms: %.4f s, %.2f us a term, %lld characters out\n", terms, seconds,
                    seconds * 1e6 / terms, static_cast<long long>(sqlite.size()));
    }
    return 0;
}
