/*
 * Shows the predefined configurations in an editable list, with the information on the chosen one
 * and the configuration read from the module. bind() sends the user's picks, typing and Select to
 * a PredefinedConfigurations, which holds the chosen index; refresh() copies its state back into
 * the widgets. Typing sets that index to -1, and refresh() takes care to keep the typed text while
 * it clears the list's choice. bind() comes before any use of the controls, since its handlers go
 * through m_predefined.
 */
#include "moduleconfigframe.h"

#include "deviceinfo.h"
#include "displaybox.h"
#include "functions.h"
#include "predefinedconfigurations.h"
#include "statusline.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace modcfg {

ModuleConfigFrame::ModuleConfigFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Module configuration"), parent)
    , m_cmbConfigList(new QComboBox(this))
    , m_cmdSelPredefCfg(new QPushButton(QStringLiteral("Select"), this))
    , m_lblShortInfoCfgName(new QLabel(this))
    , m_txtConfigInfo(makeDisplayLine(QStringLiteral("txtConfigInfo"), this))
    , m_txtAppConfig(makeDisplayText(QStringLiteral("txtAppConfig"), this))
{
    setObjectName(QStringLiteral("fraModuleConfig"));
    m_cmbConfigList->setObjectName(QStringLiteral("cmbConfigList"));
    // The list's text line can be typed into; what is typed never becomes
    // an entry and never chooses one: without completion, typed text leaves
    // no entry chosen (index -1), so that Select then does nothing.
    m_cmbConfigList->setEditable(true);
    m_cmbConfigList->setInsertPolicy(QComboBox::NoInsert);
    m_cmbConfigList->setCompleter(nullptr);
    m_cmbConfigList->setEnabled(false);
    m_cmbConfigList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_cmdSelPredefCfg->setObjectName(QStringLiteral("cmdSelPredefCfg"));
    m_cmdSelPredefCfg->setEnabled(false);
    m_lblShortInfoCfgName->setObjectName(QStringLiteral("lblShortInfoCfgName"));
    m_lblShortInfoCfgName->setText(QStringLiteral("Short configuration info"));
    m_lblShortInfoCfgName->setTextFormat(Qt::PlainText);
    m_lblShortInfoCfgName->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Predefined configurations"), this), 0, 0, 1, 2);
    grid->addWidget(m_cmbConfigList, 1, 0);
    grid->addWidget(m_cmdSelPredefCfg, 1, 1);
    grid->addWidget(m_lblShortInfoCfgName, 2, 0, 1, 2);
    grid->addWidget(m_txtConfigInfo, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Readed Configuration"), this), 4, 0, 1, 2);
    grid->addWidget(m_txtAppConfig, 5, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);

    m_cmbConfigList->installEventFilter(this);
    // lineEdit() exists only because the list was made editable above; for a plain list it is
    // null.
    m_cmbConfigList->lineEdit()->installEventFilter(this);
}

// Meant to be called once: each call adds another set of connections, so a second one would run
// every action twice. Both arguments are kept by address and have to outlive the frame's use of
// them.
void ModuleConfigFrame::bind(PredefinedConfigurations &predefined, StatusLine &status)
{
    m_predefined = &predefined;
    connect(m_cmbConfigList, &QComboBox::activated, this,
            [this](int index) { m_predefined->setConfigListIndex(index); });
    // textEdited reports the user's typing but not setEditText(), so refresh() can restore a text
    // without dropping the choice.
    connect(m_cmbConfigList->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_predefined->setConfigListIndex(-1); });
    connect(m_cmdSelPredefCfg, &QPushButton::clicked, this, [this, &status] {
        // Only the case without a choice is reported here. An empty text line asks for a choice; a
        // typed "abc" is named in the message as unknown.
        if (m_predefined->applyChoice().outcome != Outcome::NothingChosen)
            return;
        const QString typed = m_cmbConfigList->currentText();
        status.setText(typed.isEmpty()
                           ? QStringLiteral("Choose a predefined configuration from the list first")
                           : QStringLiteral("No predefined configuration is called \"%1\": "
                                            "choose one from the list")
                                 .arg(VisibleText(typed)));
    });
}

// Shows the information when the focus leaves the list or its text line. m_predefined is null
// until bind(), and focus events can come earlier.
bool ModuleConfigFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Opening the drop-down list is no loss of focus.
    if (event->type() == QEvent::FocusOut && m_predefined &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_predefined->showInfo();
    // The event is only observed; the base class lets it through, so the widget still handles its
    // own loss of focus.
    return QGroupBox::eventFilter(watched, event);
}

void ModuleConfigFrame::refresh(const PredefinedConfigurations &c, const DeviceInfo &answers,
                                bool enabled)
{
    // Holds back the list's signals while its items and index are rewritten from c.
    const QSignalBlocker blocker(m_cmbConfigList);
    const QStringList entries = c.configList();
    QStringList shown;
    for (int i = 0; i < m_cmbConfigList->count(); ++i)
        shown << m_cmbConfigList->itemText(i);
    // A refill wipes the text line, so it happens only when the entries really differ.
    if (shown != entries) {
        m_cmbConfigList->clear();
        m_cmbConfigList->addItems(entries);
        // Filling an empty list makes Qt choose the first entry and show its text; both are taken
        // back, so that no configuration looks chosen.
        m_cmbConfigList->setCurrentIndex(-1);
        m_cmbConfigList->setEditText(QString());
    }
    const int index = c.configListIndex();
    // Typing does not move the list's own index. If entry 2 was chosen and a letter is typed, c
    // holds -1 while the list still says 2, and the branch below brings them together.
    if (m_cmbConfigList->currentIndex() != index) {
        if (index < 0) {
            // Keep what the technician typed.
            const QString typed = m_cmbConfigList->currentText();
            // Dropping the index also empties the text line, hence the copy taken before and put
            // back after.
            m_cmbConfigList->setCurrentIndex(-1);
            m_cmbConfigList->setEditText(typed);
        } else {
            m_cmbConfigList->setCurrentIndex(index);
        }
    }
    // The caller's enabled can only lock the controls further; it does not unlock what c keeps
    // locked.
    m_cmbConfigList->setEnabled(enabled && c.isConfigListEnabled());
    m_cmdSelPredefCfg->setEnabled(enabled && c.isSelPredefCfgEnabled());
    m_lblShortInfoCfgName->setText(c.lblShortInfoCfgName());
    syncText(m_txtConfigInfo, c.txtConfigInfo());
    syncText(m_txtAppConfig, answers.AppCfg);
}

} // namespace modcfg
