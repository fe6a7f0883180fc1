#pragma once

#include "lookup/LookupSql.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QTableView;
class QWidget;

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace window {
class Mesaje;
}

namespace lookup {

class LookupGridModel;

// What the filter panel needs from the window that holds it. The names keep clear of the window's
// own members (Priza, Soc, ConfirmaIesire), so the window can implement it itself.
class Host
{
public:
    virtual ~Host() = default;
    // The window's connection, Priza.
    virtual db::Connection &connection() = 0;
    // The company prefix Soc, written in front of some table names (may be empty).
    virtual QString companyPrefix() = 0;
    // The message box every message goes through.
    virtual window::Mesaje &messages() = 0;
    // The exit question (ConfirmaIesire); on Yes the window unloads. Must not delete the controls
    // synchronously: the key that asked is still being delivered.
    virtual void confirmExit() = 0;
    // Unloads the window at once, without asking; the same caution applies.
    virtual void unloadWindow() = 0;
};

// The filter fields of the window and the lookup grid over it: the change cascade, the keys and
// the chosen-value rule of the fields, the lookups and the grid's choice and type-ahead search.
// It attaches to the controls found by name under the root and owns the changed flags and the four
// chosen codes.
class FilterPanel : public QObject
{
    Q_OBJECT
public:
    FilterPanel(QWidget *root, Host &host);
    ~FilterPanel() override;

    QLineEdit *field(Field field) const { return m_fields[index(field)]; }

    // True when the field's text changed since a value was last chosen from the grid.
    bool DataChanged(Field field) const { return m_dataChanged[index(field)]; }
    void setDataChanged(Field field, bool changed) { m_dataChanged[index(field)] = changed; }

    const QString &CodProducatorSel() const { return m_codProducatorSel; }
    const QString &CodProdusSel() const { return m_codProdusSel; }
    const QString &CodClientSel() const { return m_codClientSel; }
    const QString &CodAgentSel() const { return m_codAgentSel; }
    void setCodProducatorSel(const QString &code) { m_codProducatorSel = code; }
    void setCodProdusSel(const QString &code) { m_codProdusSel = code; }
    void setCodClientSel(const QString &code) { m_codClientSel = code; }
    void setCodAgentSel(const QString &code) { m_codAgentSel = code; }

    // The values the lookup statements are built from, read from the controls now.
    FilterValues values() const;

    // Runs the field's lookup, as Enter in the field does; true when the grid was shown.
    bool runLookup(Field field);
    // Runs the statement into the grid; false (after the message) when it fails or finds nothing:
    // a failure shows its number and text, an empty result "Nu s-au gasit inregistrari !!".
    bool UmpleGrid(const QString &statement);

    // Rows the grid shows at once, at the least.
    static constexpr int kVisibleGridRows = 15;

    bool isGridShown() const;
    const db::Recordset *rsLookup() const { return m_rsLookup.get(); }
    const LookupGridModel &gridModel() const { return *m_model; }
    const QString &textCautare() const { return m_textCautare; }
    const QString &gridTag() const { return m_tag; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static std::size_t index(Field field) { return static_cast<std::size_t>(field); }

    void onTextChanged(Field field);
    void onCategorieChanged();
    bool fieldKey(Field field, QEvent *event);
    bool categorieKey(QEvent *event);
    bool gridKey(QEvent *event);
    void applyChosenValueRule(Field field, QWidget *target);
    void emptyField(Field field);
    void setFocusColour(QWidget *widget, bool focused);

    // Tells a lookup's failure with the database's number and text (the password never in it).
    void showLookupError(long number, const QString &description);
    void closeGrid();
    void fitGridHeight();
    void choose();
    void typeAhead(QChar character);
    // Backspace: the search loses its last character; nothing when it is empty.
    void eraseSearch();
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int column);
    void onFocusChanged(QWidget *old, QWidget *now);

    Host &m_host;
    std::array<QLineEdit *, kFieldCount> m_fields{};
    std::array<bool, kFieldCount> m_dataChanged{};
    QComboBox *m_categorie = nullptr;
    QWidget *m_frmEnable = nullptr;
    // Guarded: the focus watcher can still run while the window tears its controls down.
    QPointer<QGroupBox> m_fraGrid;
    QPointer<QTableView> m_grid;
    QWidget *m_cmbGrDAta = nullptr;
    QWidget *m_cmbDepozit = nullptr;
    QWidget *m_cmbValuta = nullptr;
    QWidget *m_cmdViz = nullptr;
    QWidget *m_command1 = nullptr;

    QString m_codProducatorSel;
    QString m_codProdusSel;
    QString m_codClientSel;
    QString m_codAgentSel;

    std::unique_ptr<db::Recordset> m_rsLookup;
    LookupGridModel *m_model = nullptr;
    QString m_tag;
    QString m_textCautare;
};

} // namespace lookup
