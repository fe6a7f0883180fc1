#include "report/Definition.h"

#include "db/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace report {

namespace {

[[noreturn]] void fault(const QString &origin, const QString &what)
{
    throw db::Error(db::kErrInvalidArgument,
                    u"Definitia raportului %1 este invalida: %2"_s.arg(origin, what));
}

ColumnKind kindOf(const QString &text, const QString &origin)
{
    if (text == u"number")
        return ColumnKind::Number;
    if (text == u"date")
        return ColumnKind::Date;
    if (text == u"text" || text.isEmpty())
        return ColumnKind::Text;
    fault(origin, u"tip de camp necunoscut \"%1\""_s.arg(text));
}

QString requiredString(const QJsonObject &o, const QString &key, const QString &origin,
                       const QString &where)
{
    const QJsonValue v = o.value(key);
    if (!v.isString() || v.toString().isEmpty())
        fault(origin, u"%1 nu are \"%2\""_s.arg(where, key));
    return v.toString();
}

std::shared_ptr<ReportDef> parseReport(const QJsonObject &o, const QString &origin)
{
    auto def = std::make_shared<ReportDef>();
    def->name = requiredString(o, u"name"_s, origin, u"raportul"_s);
    def->title = o.value(u"title"_s).toString();
    def->landscape = o.value(u"orientation"_s).toString() == u"landscape";
    def->summary = o.value(u"summary"_s).toBool();
    const QJsonObject settings = o.value(u"settings"_s).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        def->settings.insert(it.key().toInt(), it.value().toBool());
    for (const QJsonValue &v : o.value(u"fields"_s).toArray()) {
        const QJsonObject f = v.toObject();
        FieldDef field;
        field.design = requiredString(f, u"design"_s, origin, u"un camp"_s);
        field.kind = kindOf(f.value(u"type"_s).toString(), origin);
        const QJsonArray display = f.value(u"display"_s).toArray();
        for (int i = 0; i < 3 && i < display.size(); ++i)
            field.display[i] = display[i].toInt();
        def->fields.push_back(field);
    }
    for (const QJsonValue &v : o.value(u"formulas"_s).toArray()) {
        const QJsonObject f = v.toObject();
        def->formulas.push_back(
            {requiredString(f, u"name"_s, origin, u"o formula"_s), f.value(u"text"_s).toString()});
    }
    for (const QJsonValue &v : o.value(u"texts"_s).toArray()) {
        const QJsonObject f = v.toObject();
        def->texts.push_back(
            {requiredString(f, u"name"_s, origin, u"un text"_s), f.value(u"text"_s).toString()});
    }
    for (const QJsonValue &v : o.value(u"groups"_s).toArray())
        def->groups << v.toString();
    for (const QJsonValue &v : o.value(u"detailOrder"_s).toArray())
        def->detailOrder << v.toString();
    const QJsonObject captions = o.value(u"groupCaptions"_s).toObject();
    for (auto it = captions.begin(); it != captions.end(); ++it)
        def->groupCaptions.insert(it.key(), it.value().toString());
    auto readColumns = [&](const QString &key, std::vector<ColumnDef> &columns) {
        for (const QJsonValue &v : o.value(key).toArray()) {
            const QJsonObject c = v.toObject();
            ColumnDef column;
            column.title = c.value(u"title"_s).toString();
            column.source = requiredString(c, u"source"_s, origin, u"o coloana"_s);
            column.width = c.value(u"width"_s).toDouble(50);
            column.decimals = c.value(u"decimals"_s).toInt(-1);
            column.right = column.decimals >= 0;
            column.total = c.value(u"total"_s).toBool();
            column.exportName = c.value(u"export"_s).toString(column.source);
            column.unit = c.value(u"unit"_s).toString();
            columns.push_back(column);
        }
    };
    readColumns(u"columns"_s, def->columns);
    readColumns(u"exportColumns"_s, def->exportColumns);
    for (const QJsonValue &v : o.value(u"charts"_s).toArray()) {
        const QJsonObject c = v.toObject();
        ChartDef chart;
        chart.type = requiredString(c, u"type"_s, origin, u"un grafic"_s);
        chart.title = c.value(u"title"_s).toString();
        chart.category = c.value(u"category"_s).toString(u"period"_s);
        chart.value = requiredString(c, u"value"_s, origin, u"un grafic"_s);
        chart.section = c.value(u"section"_s).toString();
        def->charts.push_back(chart);
    }
    for (const QJsonValue &v : o.value(u"sections"_s).toArray()) {
        const QJsonObject s = v.toObject();
        def->sections.push_back({requiredString(s, u"name"_s, origin, u"o sectiune"_s),
                                 s.value(u"keepTogether"_s).toBool()});
    }
    for (const QJsonValue &v : o.value(u"header"_s).toArray())
        def->headerLines << v.toString();
    for (const QJsonValue &v : o.value(u"subreports"_s).toArray()) {
        const QJsonObject s = v.toObject();
        SubreportDef sub;
        sub.design = requiredString(s, u"design"_s, origin, u"un subraport"_s);
        sub.level = s.value(u"level"_s).toInt();
        if (!s.value(u"report"_s).isObject())
            fault(origin, u"subraportul %1 nu are raport"_s.arg(sub.design));
        sub.report = parseReport(s.value(u"report"_s).toObject(), origin);
        def->subreports.push_back(sub);
    }
    return def;
}

} // namespace

std::shared_ptr<ReportDef> parseDefinition(const QByteArray &json, const QString &origin)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fault(origin, u"%1 la pozitia %2"_s.arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        fault(origin, u"nu este un obiect JSON"_s);
    return parseReport(doc.object(), origin);
}

namespace {
QStringList &definitionFolders()
{
    static QStringList folders;
    return folders;
}
} // namespace

void setDefinitionFolders(const QStringList &folders)
{
    definitionFolders() = folders;
}

std::shared_ptr<ReportDef> loadDefinition(const QString &nameOrPath)
{
    const bool isPath = nameOrPath.contains(u'/') || nameOrPath.endsWith(u".json"_s);
    QString path = isPath ? nameOrPath : u":/reports/%1.json"_s.arg(nameOrPath);
    for (const QString &folder : isPath ? QStringList() : definitionFolders()) {
        const QString file = folder + u'/' + nameOrPath + u".json"_s;
        if (QFileInfo::exists(file)) {
            path = file;
            break;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(db::kErrInvalidArgument,
                        u"Definitia raportului %1 nu poate fi citita: %2"_s.arg(
                            nameOrPath, file.errorString()));
    return parseDefinition(file.readAll(), nameOrPath);
}

} // namespace report
