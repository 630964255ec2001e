#include "optiontreeeditor.h"

#include "deviceinfo.h"
#include "flowguard.h"
#include "functions.h"
#include "moduleconfiguration.h"
#include "optioncodec.h"
#include "optionkeys.h"
#include "optiontreebuilder.h"
#include "statusline.h"
#include "valueeditors.h"

#include <utility>

namespace modcfg {

namespace {

EditVerdict Verdict(EditVerdict::Kind kind, const CfgOption &option, const QString &value,
                    const QString &rule = QString())
{
    EditVerdict verdict;
    verdict.kind = kind;
    verdict.option = option.N;
    verdict.value = value;
    verdict.rule = rule;
    return verdict;
}

// Hex digits without the leading zeros that make no difference to a number.
QString Significant(const QString &digits)
{
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return digits.mid(zeros);
}

} // namespace

// What every tree handler derives from a node: the predefined configuration
// it sits under, the option record and whether that option is locked.
struct OptionTreeEditor::OptionContext
{
    int optionIndex = -1;
    CfgOption option;
    OptionType type = OptionType::Unknown;
    bool shown = false;
    bool locked = false;
    QString preset;     // empty for an option that is not locked
    QString predefName; // the predefined configuration the option sits under
    QByteArray predefData;
};

OptionTreeEditor::OptionTreeEditor(ModuleConfiguration &configuration, ValueEditors &editors,
                                   StatusLine &status, FlowGuard &guard, QObject *parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_tree(configuration.tree())
    , m_editors(editors)
    , m_status(status)
    , m_guard(guard)
{
}

bool OptionTreeEditor::stopping() const
{
    return m_guard.isStopRequested();
}

void OptionTreeEditor::tellLocked(const OptionContext &context)
{
    EditVerdict verdict = Verdict(EditVerdict::Kind::Locked, context.option, QString());
    verdict.lockedBy = context.predefName;
    verdict.preset = context.preset;
    tell(verdict);
}

void OptionTreeEditor::tell(const EditVerdict &verdict)
{
    // A check box that springs back, or an editor that does not open, would
    // leave the technician guessing.
    m_status.setText(verdict.text());
}

bool OptionTreeEditor::optionContext(OptionTree::Node configNode, const QString &key,
                                     OptionContext &context) const
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    if (configNode == OptionTree::NoNode)
        return false;
    const QString configTag = m_tree.tag(configNode);
    if (!IsHexString(configTag))
        return false;
    const double configIndex = HexToLong(configTag);
    if (configIndex < 0 || configIndex >= double(info.Predefs.Items.size()))
        return false;
    return contextOf(int(configIndex), OptionIndexOfKey(key, info.Options.Items.size()), context);
}

bool OptionTreeEditor::contextOf(int predefIndex, int optionIndex, OptionContext &context) const
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    if (predefIndex < 0 || predefIndex >= info.Predefs.Items.size() || optionIndex < 0 ||
        optionIndex >= info.Options.Items.size())
        return false;
    const PredefCfg &predef = info.Predefs.Items.at(predefIndex);
    context.optionIndex = optionIndex;
    context.option = info.Options.Items.at(optionIndex);
    context.type = TypeOf(context.option);
    context.shown = optionIndex < info.Options.Count && TestBit(predef.V, optionIndex, 1);
    context.locked = TestBit(predef.D, optionIndex, 1);
    context.preset = context.locked ? ReadOptionValue(predef.Data, context.option) : QString();
    context.predefName = predef.N;
    context.predefData = predef.Data;
    return true;
}

bool OptionTreeEditor::editedContext(int optionIndex, OptionContext &context,
                                     EditVerdict &verdict) const
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    if (optionIndex < 0 || optionIndex >= info.Options.Items.size()) {
        verdict = EditVerdict{EditVerdict::Kind::NotShown,
                              QStringLiteral("Option %1").arg(optionIndex),
                              QString(),
                              QString(),
                              QString(),
                              QStringLiteral("the module has no such option")};
        return false;
    }
    const QString id = ConfigurationIdentifier(info.EditedCfg);
    if (!contextOf(FindPredefCfg(info, id), optionIndex, context)) {
        verdict =
            Verdict(EditVerdict::Kind::NotShown, info.Options.Items.at(optionIndex), QString(),
                    QStringLiteral("the configuration identifier %1 belongs to no "
                                   "predefined configuration")
                        .arg(id));
        return false;
    }
    if (!context.shown) {
        verdict = Verdict(
            EditVerdict::Kind::NotShown, context.option, QString(),
            QStringLiteral("the predefined configuration %1 hides it").arg(context.predefName));
        return false;
    }
    return true;
}

EditVerdict OptionTreeEditor::judge(const OptionContext &context, const QString &value,
                                    const QByteArray &target, Rules rules, QString *taken) const
{
    using Kind = EditVerdict::Kind;
    const CfgOption &option = context.option;
    if (context.type == OptionType::Unknown)
        return Verdict(Kind::DoesNotFit, option, value,
                       QStringLiteral("its type \"%1\" is not known").arg(option.T));
    if (!OptionFits(target, option))
        return Verdict(Kind::DoesNotFit, option, value,
                       QStringLiteral("its %1 bits from bit %2 lie beyond the configuration's %3 "
                                      "bytes")
                           .arg(option.L)
                           .arg(option.S)
                           .arg(target.size()));
    if (context.type == OptionType::Int && option.L > 32)
        return Verdict(
            Kind::DoesNotFit, option, value,
            QStringLiteral("an INT option has at most 32 bits, this one %1").arg(option.L));

    // The value as the codec reads it back once the option holds it.
    QString local;
    QString &canonical = taken ? *taken : local;
    double number = 0;
    switch (context.type) {
    case OptionType::Int: {
        const QString digits = CleanHex(value);
        if (digits.isEmpty())
            return Verdict(Kind::WrongValue, option, value,
                           QStringLiteral("an INT value is a hex number"));
        if (Significant(digits).size() > 8)
            return Verdict(Kind::WrongValue, option, value,
                           QStringLiteral("an INT value has at most 32 bits"));
        number = HexToLong(Significant(digits));
        canonical = LongToHex(number);
        break;
    }
    case OptionType::Bin:
    case OptionType::BitField:
        canonical = CleanHex(value);
        if (canonical.isEmpty() || canonical.size() % 2 != 0)
            return Verdict(Kind::WrongValue, option, value,
                           QStringLiteral("the value is hex text of whole bytes"));
        break;
    case OptionType::Str:
        for (const QChar c : value)
            if (c.unicode() > 0xFF)
                return Verdict(Kind::WrongValue, option, value,
                               QStringLiteral("the value holds a character beyond one byte"));
        canonical = value;
        break;
    case OptionType::Unknown:
        break;
    }

    if (canonical == ReadOptionValue(target, option))
        return Verdict(Kind::Done, option, value);
    const bool holdOnly = rules == Rules::HoldOnly;
    if (!holdOnly && context.locked && canonical != context.preset) {
        EditVerdict verdict = Verdict(Kind::Locked, option, value);
        verdict.lockedBy = context.predefName;
        verdict.preset = context.preset;
        return verdict;
    }

    const qsizetype itemCount = std::min<qsizetype>(option.ItemCount, option.Items.size());
    if (holdOnly) {
        // Neither items nor limits.
    } else if (IsListType(context.type) && itemCount > 0) {
        bool listed = false;
        QStringList names;
        for (qsizetype k = 0; k < itemCount && !listed; ++k) {
            const QString &v = option.Items.at(k).V;
            if (context.type == OptionType::Int) {
                const QString digits = Significant(CleanHex(v));
                listed = !digits.isEmpty() && digits.size() <= 8 && HexToLong(digits) == number;
            } else {
                listed = (context.type == OptionType::Bin ? CleanHex(v) : v) == canonical;
            }
            names << QLatin1Char('"') + option.Items.at(k).Name + QLatin1Char('"');
        }
        if (!listed)
            return Verdict(Kind::WrongValue, option, value,
                           QStringLiteral("it is none of the option's items (%1)")
                               .arg(names.join(QStringLiteral(", "))));
    } else if (context.type == OptionType::Int) {
        const double min = HexToLong(option.m);
        const double max = HexToLong(option.M);
        if (number < min || number > max)
            return Verdict(Kind::WrongValue, option, value,
                           QStringLiteral("it must lie between %1 and %2")
                               .arg(LongToHex(min), LongToHex(max)));
    }

    QByteArray written = target;
    QString text = canonical;
    if (WriteOptionValue(written, option, text) == WrongValue)
        return Verdict(Kind::WrongValue, option, value,
                       QStringLiteral("the option needs %1 bytes").arg((qint64(option.L) + 7) / 8));
    if (ReadOptionValue(written, option) != canonical)
        return Verdict(Kind::WrongValue, option, value,
                       QStringLiteral("it is wider than the option's %1 bits").arg(option.L));
    const QString id = ConfigurationIdentifier(written);
    if (rules == Rules::All && !m_configuration.isPredefinedIdentifier(id))
        return Verdict(Kind::WrongValue, option, value,
                       QStringLiteral("the configuration identifier would become %1, which no "
                                      "predefined configuration has")
                           .arg(id));
    return Verdict(Kind::Done, option, value);
}

void OptionTreeEditor::write(const CfgOption &option, const QString &value)
{
    QString written = value;
    (void)WriteOptionValue(m_configuration.editedCfg(), option, written);
    m_configuration.showEdited();
}

EditVerdict OptionTreeEditor::checkValue(int optionIndex, const QString &value) const
{
    OptionContext context;
    EditVerdict verdict;
    if (!editedContext(optionIndex, context, verdict)) {
        verdict.value = value;
        return verdict;
    }
    return judge(context, value, m_configuration.deviceInfo().EditedCfg);
}

EditVerdict OptionTreeEditor::holdValueIn(QByteArray &configuration, int optionIndex,
                                          const QString &value) const
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    const QString id = ConfigurationIdentifier(configuration);
    OptionContext context;
    if (!contextOf(FindPredefCfg(info, id), optionIndex, context)) {
        EditVerdict verdict;
        verdict.kind = EditVerdict::Kind::NotShown;
        verdict.option = optionIndex >= 0 && optionIndex < info.Options.Items.size()
                             ? info.Options.Items.at(optionIndex).N
                             : QStringLiteral("Option %1").arg(optionIndex);
        verdict.value = value;
        verdict.rule = QStringLiteral("the configuration identifier %1 belongs to no predefined "
                                      "configuration")
                           .arg(id);
        return verdict;
    }
    if (!context.shown)
        return Verdict(
            EditVerdict::Kind::NotShown, context.option, value,
            QStringLiteral("the predefined configuration %1 hides it").arg(context.predefName));
    // Also for an option of a type the codec does not know: its value as
    // saved is no change.
    if (value == ReadOptionValue(configuration, context.option))
        return Verdict(EditVerdict::Kind::Done, context.option, value);
    QString canonical;
    const EditVerdict verdict = judge(context, value, configuration, Rules::HoldOnly, &canonical);
    if (verdict.isDone())
        (void)WriteOptionValue(configuration, context.option, canonical);
    return verdict;
}

EditVerdict OptionTreeEditor::setValue(int optionIndex, const QString &value)
{
    OptionContext context;
    EditVerdict verdict;
    if (!editedContext(optionIndex, context, verdict)) {
        verdict.value = value;
        return verdict;
    }
    QString canonical;
    verdict = judge(context, value, m_configuration.deviceInfo().EditedCfg, Rules::All, &canonical);
    if (verdict.isDone())
        write(context.option, canonical);
    return verdict;
}

EditVerdict OptionTreeEditor::chooseItem(int optionIndex, int itemIndex, bool checked)
{
    OptionContext context;
    EditVerdict verdict;
    if (!editedContext(optionIndex, context, verdict))
        return verdict;
    const CfgOption &option = context.option;
    const qsizetype itemCount = std::min<qsizetype>(option.ItemCount, option.Items.size());
    if (itemIndex < 0 || itemIndex >= itemCount)
        return Verdict(EditVerdict::Kind::WrongValue, option, QString::number(itemIndex),
                       QStringLiteral("the option has no item %1").arg(itemIndex));
    const CfgOptionItem &item = option.Items.at(itemIndex);
    const QByteArray &edited = m_configuration.deviceInfo().EditedCfg;

    QString value = item.V;
    if (context.type == OptionType::BitField) {
        const QString current = ReadOptionValue(edited, option);
        value = checked ? HexOr(HexAnd(current, HexNot(item.SM)), item.SV)
                        : HexOr(HexAnd(current, HexNot(item.RM)), item.RV);
    } else if (!IsListType(context.type)) {
        verdict = judge(context, value, edited);
        return verdict.isDone()
                   ? Verdict(EditVerdict::Kind::DoesNotFit, option, item.Name,
                             QStringLiteral("its type \"%1\" has no items").arg(option.T))
                   : verdict;
    }
    QString canonical;
    verdict = judge(context, value, edited, Rules::All, &canonical);
    verdict.value = item.Name;
    if (!verdict.isDone())
        return verdict;
    if (context.type == OptionType::BitField &&
        (HexAnd(value, item.M) == CleanHex(item.V)) != checked)
        return Verdict(EditVerdict::Kind::WrongValue, option, item.Name,
                       checked ? QStringLiteral("its set masks do not check it")
                               : QStringLiteral("its reset masks do not uncheck it"));
    write(option, canonical);
    return verdict;
}

bool OptionTreeEditor::isShown(int optionIndex) const
{
    OptionContext context;
    EditVerdict verdict;
    return editedContext(optionIndex, context, verdict);
}

bool OptionTreeEditor::isLocked(int optionIndex) const
{
    return !lockedBy(optionIndex).isEmpty();
}

QString OptionTreeEditor::lockedBy(int optionIndex) const
{
    const DeviceInfo &info = m_configuration.deviceInfo();
    OptionContext context;
    if (!contextOf(FindPredefCfg(info, ConfigurationIdentifier(info.EditedCfg)), optionIndex,
                   context) ||
        !context.locked)
        return QString();
    return context.predefName;
}

QList<EditVerdict> OptionTreeEditor::breaches(const QByteArray &configuration) const
{
    QList<EditVerdict> refused;
    const DeviceInfo &info = m_configuration.deviceInfo();
    const QByteArray &edited = info.EditedCfg;
    if (configuration.size() != edited.size())
        return refused;
    const QString id = ConfigurationIdentifier(configuration);
    if (!m_configuration.isPredefinedIdentifier(id)) {
        refused << EditVerdict{EditVerdict::Kind::WrongValue,
                               QStringLiteral("Configuration identifier"),
                               id,
                               QString(),
                               QString(),
                               QStringLiteral("it belongs to none of the module's predefined "
                                              "configurations")};
        return refused;
    }
    const int predef = FindPredefCfg(info, id);
    // Under another predefined configuration its locks hold for options
    // that keep their value too.
    const bool moved = predef != FindPredefCfg(info, ConfigurationIdentifier(edited));
    const qsizetype count = std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
    for (qsizetype n = 0; n < count; ++n) {
        OptionContext context;
        if (!contextOf(predef, int(n), context))
            continue;
        const QString value = ReadOptionValue(configuration, context.option);
        if (value == ReadOptionValue(edited, context.option)) {
            if (moved && context.locked && value != context.preset) {
                EditVerdict verdict = Verdict(EditVerdict::Kind::Locked, context.option, value);
                verdict.lockedBy = context.predefName;
                verdict.preset = context.preset;
                refused << verdict;
            }
            continue;
        }
        // The identifier is judged as a whole: the new one is known.
        const EditVerdict verdict = judge(context, value, edited, Rules::AnyIdentifier);
        if (!verdict.isDone())
            refused << verdict;
    }
    return refused;
}

void OptionTreeEditor::checkToggled(OptionTree::Node node)
{
    if (m_guard.isBusy())
        return;
    m_tree.setSelected(node);
    m_checkPending = true;
}

OptionTree::Node OptionTreeEditor::takeSelectedOption(QString &key)
{
    m_checkPending = false;
    const OptionTree::Node s = m_tree.selected();
    if (s == OptionTree::NoNode)
        return OptionTree::NoNode;
    key = m_tree.key(s);
    if (!IsOptionKey(key)) {
        m_tree.setChecked(s, false);
        m_tree.clearSelection();
        return OptionTree::NoNode;
    }
    return s;
}

void OptionTreeEditor::mouseReleased()
{
    if (m_guard.isBusy() || !m_checkPending)
        return;
    QString key;
    const OptionTree::Node s = takeSelectedOption(key);
    if (s == OptionTree::NoNode)
        return;

    OptionContext context;
    if (!IsValueNodeKey(key)) {
        // An option node: only a leaf INT option opens an editor.
        m_tree.setChecked(s, false);
        if (!optionContext(m_tree.parent(s), key, context))
            return;
        const QString tag = m_tree.tag(s);
        if (m_tree.childCount(s) == 0 && context.type == OptionType::Int) {
            if (context.locked)
                tellLocked(context);
            else
                integerEdit(s, context, tag);
        }
        m_tree.clearSelection();
        return;
    }

    const OptionTree::Node optionNode = m_tree.parent(s);
    if (optionNode == OptionTree::NoNode)
        return;
    if (!optionContext(m_tree.parent(optionNode), key, context))
        return;
    const CfgOption &option = context.option;
    const int itemIndex = ItemIndexOfKey(key, option.Items.size());
    if (itemIndex < 0)
        return;

    if (IsListType(context.type)) {
        const QString value = m_tree.tag(s);
        const EditVerdict verdict = judge(context, value, m_configuration.deviceInfo().EditedCfg);
        if (!verdict.isDone()) {
            m_tree.setChecked(s, false);
            m_tree.clearSelection();
            tell(verdict);
            return;
        }
        OptionTree::Node child = m_tree.firstChild(optionNode);
        const int count = m_tree.childCount(optionNode);
        for (int i = 0; i < count && child != OptionTree::NoNode; ++i) {
            if (m_tree.key(child) != key) {
                m_tree.setChecked(child, false);
                m_tree.setBold(child, false);
            }
            child = m_tree.nextSibling(child);
        }
        m_tree.setChecked(s, true);
        m_tree.setBold(s, true);
        applyValue(value, optionNode, context);
        return;
    }

    if (context.type == OptionType::BitField) {
        const CfgOptionItem &item = option.Items.at(itemIndex);
        QString value = m_tree.tag(optionNode);
        if (m_tree.isChecked(s))
            value = HexOr(HexAnd(std::as_const(value), HexNot(item.SM)), item.SV);
        else
            value = HexOr(HexAnd(std::as_const(value), HexNot(item.RM)), item.RV);
        const EditVerdict verdict = judge(context, value, m_configuration.deviceInfo().EditedCfg);
        if (verdict.kind == EditVerdict::Kind::Locked) {
            value = context.preset;
            tell(verdict);
        } else if (!verdict.isDone()) {
            // The option keeps what it holds; its check boxes follow that.
            value = ReadOptionValue(m_configuration.deviceInfo().EditedCfg, option);
            tell(verdict);
        }

        const QString display = WriteOptionValue(m_configuration.editedCfg(), option, value);
        m_tree.setText(optionNode, option.N + QLatin1Char(':') + display);
        m_tree.setTag(optionNode, value);

        OptionTree::Node child = m_tree.firstChild(optionNode);
        const int count = m_tree.childCount(optionNode);
        for (int i = 0; i < count && child != OptionTree::NoNode; ++i) {
            // A child whose key names no item is left alone, so that the
            // write box below still follows the configuration just changed.
            const int childItem = ItemIndexOfKey(m_tree.key(child), option.Items.size());
            if (childItem >= 0) {
                const bool active =
                    m_tree.tag(child) == HexAnd(std::as_const(value), option.Items.at(childItem).M);
                m_tree.setChecked(child, active);
                m_tree.setBold(child, active);
            }
            child = m_tree.nextSibling(child);
        }
        m_configuration.showEdited();
        return;
    }

    m_configuration.showEdited();
}

void OptionTreeEditor::doubleClicked()
{
    if (m_guard.isBusy())
        return;
    QString key;
    const OptionTree::Node s = takeSelectedOption(key);
    if (s == OptionTree::NoNode)
        return;
    if (IsValueNodeKey(key))
        return;

    m_tree.setChecked(s, false);
    OptionContext context;
    if (!optionContext(m_tree.parent(s), key, context))
        return;
    const QString tag = m_tree.tag(s);
    if (m_tree.childCount(s) > 0) {
        // An option with items opens no editor: its items are chosen in
        // the tree.
        m_status.setText(context.type == OptionType::BitField
                             ? QStringLiteral("%1: tick the items below to set them, untick "
                                              "them to clear them")
                                   .arg(context.option.N)
                             : QStringLiteral("%1: choose one of the items below by ticking it")
                                   .arg(context.option.N));
    } else if (context.locked) {
        tellLocked(context);
    } else {
        switch (context.type) {
        case OptionType::Int:
            integerEdit(s, context, tag);
            break;
        case OptionType::Bin:
            binaryEdit(s, context, tag);
            break;
        case OptionType::Str:
            stringEdit(s, context, tag);
            break;
        case OptionType::BitField:
        case OptionType::Unknown:
            break;
        }
    }
    m_tree.clearSelection();
}

void OptionTreeEditor::integerEdit(OptionTree::Node node, const OptionContext &context,
                                   const QString &tag)
{
    const CfgOption &option = context.option;
    FlowGuard::Scope flow(m_guard);
    // The editor shows the option it edits, whichever way it was opened.
    m_intEditor.setTitle(option.N);
    m_intEditor.setOptionName(option.N);
    m_intEditor.setUnit(option.U);
    m_intEditor.selectMode(int(IntValueEditor::Mode::Hex));
    m_intEditor.setTxtMax(option.M);
    m_intEditor.setTxtMin(option.m);
    const QString start = IsHexString(tag) ? tag : option.m;
    m_intEditor.setTxtOptValue(start);
    runEditor(m_intEditor, node, context, start, [this] { m_editors.runInt(m_intEditor); });
}

void OptionTreeEditor::runEditor(ValueEditor &editor, OptionTree::Node node,
                                 const OptionContext &context, const QString &start,
                                 const std::function<void()> &run)
{
    // The value box shows start as it was given, which is also the result
    // until OK gives another.
    m_tree.setTag(node, start);
    editor.setResultText(start);
    run();
    if (stopping())
        return;
    applyValue(editor.resultText(), node, context);
}

qsizetype OptionTreeEditor::fillLength(qsizetype length) const
{
    // L comes from the module: an option far longer than the configuration
    // cannot be written anyway (the codec refuses it), so its editor starts
    // with no more zeros than the configuration has bytes.
    return qBound<qsizetype>(0, length, m_configuration.deviceInfo().EditedCfg.size());
}

int OptionTreeEditor::showLength(BytesValueEditor &editor, const CfgOption &option)
{
    editor.setTitle(option.N);
    const int length = option.L / 8;
    editor.setTxtLen(QString::number(length));
    return length;
}

void OptionTreeEditor::binaryEdit(OptionTree::Node node, const OptionContext &context,
                                  const QString &tag)
{
    const CfgOption &option = context.option;
    FlowGuard::Scope flow(m_guard);
    const int length = showLength(m_binEditor, option);
    const QString start =
        IsHexString(CleanHex(tag)) ? tag : QString(2 * fillLength(length), QLatin1Char('0'));
    m_binEditor.setTxtValue(start);
    runEditor(m_binEditor, node, context, start, [this] { m_editors.runBin(m_binEditor); });
}

void OptionTreeEditor::stringEdit(OptionTree::Node node, const OptionContext &context,
                                  const QString &tag)
{
    const CfgOption &option = context.option;
    FlowGuard::Scope flow(m_guard);
    const int length = showLength(m_strEditor, option);
    m_strEditor.selectMode(int(StrValueEditor::Mode::Ascii));
    const QString start =
        tag.size() == length ? tag : QString(fillLength(length), QLatin1Char('0'));
    m_strEditor.setTxtValue(start);
    runEditor(m_strEditor, node, context, start, [this] { m_editors.runStr(m_strEditor); });
}

void OptionTreeEditor::applyValue(const QString &value, OptionTree::Node optionNode,
                                  const OptionContext &context)
{
    const CfgOption &option = context.option;
    QString canonical;
    const EditVerdict verdict =
        judge(context, value, m_configuration.deviceInfo().EditedCfg, Rules::All, &canonical);
    QString written = value;
    QString display = WrongValue;
    if (verdict.isDone()) {
        written = canonical;
        display = WriteOptionValue(m_configuration.editedCfg(), option, written);
    } else
        tell(verdict);
    // A refused value leaves the configuration as it was; the option reads
    // "Wrong Value" with the refused text as its tag until the tree is built
    // again.
    m_tree.setText(optionNode, option.N + QLatin1Char(':') + display);
    m_tree.setTag(optionNode, written);
    m_configuration.showEdited();
}

bool OptionTreeEditor::revertTarget(OptionTree::Node node, Source source,
                                    OptionTree::Node &optionNode, OptionContext &context,
                                    QString &value) const
{
    if (m_guard.isBusy())
        return false;
    const QString key = m_tree.key(node);
    if (!IsOptionKey(key))
        return false;
    optionNode = IsValueNodeKey(key) ? m_tree.parent(node) : node;
    if (!optionContext(m_tree.parent(optionNode), m_tree.key(optionNode), context))
        return false;
    const QByteArray &edited = m_configuration.deviceInfo().EditedCfg;
    const QByteArray &module = m_configuration.moduleCfg();
    if (source == Source::Module && (module.isEmpty() || module.size() != edited.size()))
        return false;
    value = ReadOptionValue(source == Source::Module ? module : context.predefData, context.option);
    return !value.isEmpty() && value != ReadOptionValue(edited, context.option);
}

bool OptionTreeEditor::canRevertToModule(OptionTree::Node node) const
{
    OptionTree::Node optionNode = OptionTree::NoNode;
    OptionContext context;
    QString value;
    return revertTarget(node, Source::Module, optionNode, context, value);
}

bool OptionTreeEditor::canRevertToPreset(OptionTree::Node node) const
{
    OptionTree::Node optionNode = OptionTree::NoNode;
    OptionContext context;
    QString value;
    return revertTarget(node, Source::Preset, optionNode, context, value);
}

bool OptionTreeEditor::revertToModule(OptionTree::Node node)
{
    return revert(node, Source::Module);
}

bool OptionTreeEditor::revertToPreset(OptionTree::Node node)
{
    return revert(node, Source::Preset);
}

bool OptionTreeEditor::revert(OptionTree::Node node, Source source)
{
    OptionTree::Node optionNode = OptionTree::NoNode;
    OptionContext context;
    QString value;
    if (!revertTarget(node, source, optionNode, context, value))
        return false;
    if (context.locked && context.preset != value) {
        tellLocked(context);
        return false;
    }
    // The value comes from the module or the predefined configuration: it is
    // put back as it was, whatever the limits say of it.
    QString written = value;
    const QString display = WriteOptionValue(m_configuration.editedCfg(), context.option, written);
    m_tree.setText(optionNode, context.option.N + QLatin1Char(':') + display);
    m_tree.setTag(optionNode, written);
    m_configuration.showEdited();
    return true;
}

} // namespace modcfg
