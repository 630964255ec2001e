/*
 * Runs a session with a device over a serial port: it reads identity texts, option definitions and
 * the configuration into one record, lets tree events and value editors change a byte copy of the
 * configuration, and sends the result back as hex. Edits share one path: a handler works out a
 * value, the codec writes it into m_info.EditedCfg, and setTxtCfgEdited() receives the hex of
 * those bytes and rebuilds the tree if the text differs. EditedCfg therefore has to change before
 * the text. Readout, write and value editors each run inside a FlowScope, whose busy flag turns
 * tree events away and whose stop flag is polled between steps.
 */
#include "configurator.h"

#include <utility>

#include "functions.h"
#include "messages.h"
#include "optioncodec.h"
#include "optiondefinitions.h"
#include "optiontreebuilder.h"
#include "portchooser.h"
#include "portname.h"
#include "portopenfailure.h"
#include "serialport.h"
#include "statusline.h"
#include "terminal.h"
#include "valueeditors.h"
#include "wait.h"

#include <QMetaObject>

namespace modcfg {

namespace {

const QString ScanText = QStringLiteral("Scan for connected devices");
const QString ReadedConfig = QStringLiteral("READED CONFIG");
const QString NoInfo = QStringLiteral("No info about configuration");
const QString OptionWord = QStringLiteral("OPTION");
const QString ValueWord = QStringLiteral("VALUE");

// Key layout: "OPTION" + 8 digits, then "_VALUE" + 8 digits.
constexpr int OptionIndexPos = 6;
// The underscore at position 14 is skipped. "OPTION0000000A_VALUE00000002" gives option 10 from
// position 6 and item 2 from position 20.
constexpr int ValueWordPos = 15;
constexpr int ItemIndexPos = 20;
constexpr int IndexDigits = 8;

// An index written as 8 hex digits at pos of key, or -1 when the key has no
// such digits there or the index is not below size.
int IndexAt(const QString &key, int pos, qsizetype size)
{
    const QString digits = key.mid(pos, IndexDigits);
    // mid() returns fewer characters when the key ends early, so the size test rejects a cut-off
    // index before its digits are converted.
    if (digits.size() != IndexDigits || !IsHexString(digits))
        return -1;
    const double index = HexToLong(digits);
    // The range is tested on the double, before the cast, so a number too large for int ends as
    // -1. With size 12, 0000000A gives 10 and 0000000C gives -1.
    return index >= 0 && index < double(size) ? int(index) : -1;
}

bool IsValueNodeKey(const QString &key)
{
    // A key too short to hold the word compares unequal, so an option's own key such as
    // "OPTION0000000A" is not taken for a value node.
    return key.mid(ValueWordPos, ValueWord.size()) == ValueWord;
}

// The value nodes of these types are alternatives, one ticked at a time. BITFIELD is handled apart
// because several of its items can be active together.
bool IsListType(const QString &type)
{
    return type == QLatin1String("INT") || type == QLatin1String("BIN") ||
           type == QLatin1String("STR");
}

} // namespace

// What every tree handler derives from a node: the predefined configuration
// it sits under, the option record and whether that option is locked.
struct Configurator::OptionContext
{
    // Still -1 when optionContext() fails; the other fields then keep their defaults too.
    int optionIndex = -1;
    // A copy, so a handler can go on using it while the tree is rebuilt.
    CfgOption option;
    bool locked = false;
    QString preset; // empty for an option that is not locked
};

// Marks a flow as running for its whole extent. On leaving, the stop request
// is dropped and idle() is queued, so it reaches its receivers only after
// the flow's call has returned.
class Configurator::FlowScope
{
public:
    // Scopes must not nest: the inner one would clear m_busy on leaving while the outer flow still
    // runs. Callers therefore test m_busy before they create one.
    explicit FlowScope(Configurator &owner)
        : m_owner(owner)
    {
        m_owner.m_busy = true;
        m_owner.m_stopRequested = false;
    }
    ~FlowScope()
    {
        m_owner.m_busy = false;
        m_owner.m_stopRequested = false;
        // Runs after the last statements of the flow's function, so the button states restored
        // there are published by this call.
        m_owner.notify();
        // The lambda holds the owner and not this scope, which is gone when the event loop runs
        // it. The owner is also the context object, so Qt drops the queued call if the owner is
        // destroyed first.
        Configurator *owner = &m_owner;
        QMetaObject::invokeMethod(
            owner, [owner] { emit owner->idle(); }, Qt::QueuedConnection);
    }
    FlowScope(const FlowScope &) = delete;
    FlowScope &operator=(const FlowScope &) = delete;

private:
    Configurator &m_owner;
};

Configurator::Configurator(SerialPort &devicePort, PortChooser &ports, Messages &messages,
                           StatusLine &status, OptionTree &tree, ValueEditors &editors,
                           QObject *parent)
    : QObject(parent)
    , m_port(devicePort)
    , m_ports(ports)
    , m_messages(messages)
    , m_status(status)
    , m_tree(tree)
    , m_editors(editors)
    , m_lblShortInfoCfgName(QStringLiteral("Short configuration info"))
{
}

Configurator::~Configurator() = default;

void Configurator::notify()
{
    emit changed();
}

void Configurator::show(const QString &text)
{
    // A flow that is being stopped tells the technician nothing more.
    if (!m_stopRequested)
        m_messages.show(text);
}

// Has to run before the flow closes m_port, because the reason is taken from the port object. The
// status line is set even when a stop is pending; the message box is then left out.
void Configurator::reportOpenFailure(const QString &text)
{
    // The message box keeps the module tool's own text; the status line says
    // why the port did not open (for instance that the udev rules that grant
    // the rights are missing).
    m_status.setText(text + QStringLiteral(": ") + PortOpenFailureText(m_port));
    show(text);
}

void Configurator::requestStop()
{
    // Without this test a request made while idle would leave the flag set, and show() would
    // swallow messages until the next flow.
    if (m_busy)
        m_stopRequested = true;
}

// ---------------------------------------------------------------- write box

void Configurator::setTxtCfgEdited(const QString &text)
{
    // An edit that leaves the bytes as they were ends here and does not rebuild the tree. A caller
    // that needs a rebuild anyway has to do it itself, as loadConfiguration() does.
    if (text == m_txtCfgEdited)
        return;
    m_txtCfgEdited = text;
    notify();
    cfgEditedChanged();
}

void Configurator::setCfgEditedDataChanged(bool changed)
{
    // Sets the flag without emitting changed().
    m_cfgEditedDataChanged = changed;
}

void Configurator::cfgEditedChanged()
{
    // Set before the build and whatever its result, because loadConfiguration() tests the flag
    // afterwards to learn whether this handler ran.
    m_cfgEditedDataChanged = true;
    if (!BuildOptionTree(m_info.EditedCfg, m_info, m_tree))
        show(QStringLiteral("Something wrong"));
    notify();
}

void Configurator::setEditedConfiguration(const QByteArray &configuration)
{
    if (m_busy)
        return;
    m_info.EditedCfg = configuration;
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
}

// ---------------------------------------------------------------- readout

bool Configurator::openDevicePort(const QString &portText)
{
    // A refused port number or refused settings end the attempt before open() is tried. The
    // callers report these failures and a failed open() in the same way.
    if (!m_port.setPortNumber(PortNumberFromName(portText)))
        return false;
    if (!m_port.setSettings(QStringLiteral("300, N, 8, 1")))
        return false;
    m_port.setInputLen(0);
    m_port.setRThreshold(0);
    m_port.setSThreshold(0);
    m_port.setInBufferSize(8192);
    m_port.setOutBufferSize(8192);
    return m_port.open();
}

void Configurator::readInfo()
{
    if (m_busy)
        return;
    FlowScope flow(*this);
    m_rdDevInfoEnabled = false;
    m_fwUpdateEnabled = false;
    notify();
    m_status.setText(ScanText);

    runReadInfo();

    // Also reached when no port was opened, since runReadInfo() returns early from many places and
    // leaves the closing to this line.
    m_port.close();
    m_rdDevInfoEnabled = true;
    m_fwUpdateEnabled = true;
}

void Configurator::runReadInfo()
{
    // Until the port is open nothing on display is cleared, so a cancelled selection or a port
    // that does not open keeps the previous list and identity texts.
    const QString portText = m_ports.choosePort();
    if (stopping() || !IsUsablePortText(portText))
        return;
    if (!openDevicePort(portText)) {
        reportOpenFailure(QStringLiteral("CommPort Error"));
        return;
    }
    Wait(500);
    if (stopping())
        return;

    // From here the old list is void. Index -1 leaves applyChoice() nothing to apply, and the list
    // and its buttons stay disabled after this readout unless loadConfiguration() fills the list
    // again.
    m_configList.clear();
    m_configListIndex = -1;
    m_txtConfigInfo.clear();
    m_lblShortInfoCfgName = QStringLiteral("Short info");
    m_configListEnabled = false;
    m_fwUpdateEnabled = false;
    m_writeConfigEnabled = false;
    m_selPredefCfgEnabled = false;
    notify();

    struct Command
    {
        const char *text;
        // The pointer to member lets one loop store each answer in its own field of the record.
        QString DeviceInfo::*field;
        // False for the application info alone, which keeps its leading and trailing whitespace.
        bool trimmed;
    };
    static constexpr Command commands[] = {
        {"GETSN", &DeviceInfo::SN, true},
        {"GETVER", &DeviceInfo::Ver, true},
        {"GETNAME", &DeviceInfo::Name, true},
        {"GETPDATE", &DeviceInfo::PDate, true},
        {"GETVIN", &DeviceInfo::VIN, true},
        {"GETAPPNAME", &DeviceInfo::AppName, true},
        {"GETAPPVER", &DeviceInfo::AppVer, true},
        {"GETHWVER", &DeviceInfo::HWVer, true},
        {"GETAPPCFG", &DeviceInfo::AppCfg, true},
        {"GETINFOFILE", &DeviceInfo::InfoFile, true},
        {"GETAPPINFO", &DeviceInfo::AppInfo, false},
    };

    // Answers gather in a local record, so a stop between two commands leaves m_info and the
    // identity boxes as they were.
    DeviceInfo record;
    for (const Command &command : commands) {
        const std::optional<QString> answer =
            SendCommand(QString::fromLatin1(command.text), m_port, m_status);
        if (stopping())
            return;
        // A failed exchange (port gone) leaves the field empty; the next
        // command is tried all the same.
        if (answer)
            record.*command.field = command.trimmed ? TrimWhitespace(*answer) : *answer;
    }

    m_tree.clear();
    m_txtAppConfig = record.AppCfg;
    m_txtHWVer = record.HWVer;
    m_txtFWName = record.AppName;
    m_txtFWVer = record.AppVer;
    m_txtPName = record.Name;
    m_txtPDate = record.PDate;
    m_txtSN = record.SN;
    m_txtVIN = record.VIN;
    m_txtPVer = record.Ver;
    m_txtAppInfo = record.AppInfo;
    notify();

    // The move gives the record away, so the boxes above have to be filled first.
    loadConfiguration(std::move(record));
}

void Configurator::loadConfiguration(DeviceInfo record)
{
    QString reason;
    // A failed parse returns before m_info is replaced. The parser's own reason, if it gives one,
    // is shown ahead of the general message.
    if (!ParseOptionDefinitions(record, &reason)) {
        if (!reason.isEmpty())
            show(reason);
        show(QStringLiteral("Module do not support info file feature"));
        return;
    }

    record.AppCfg = CleanHex(record.AppCfg);
    // Two hex digits make a byte: a Length of 16 needs 32 digits after cleaning. On a mismatch
    // loading goes on with the predefined configurations, but no entry for the module's own one is
    // added.
    if (record.AppCfg.size() != 2 * qsizetype(record.Options.Length)) {
        show(QStringLiteral("Module has wrong configuration"));
    } else {
        const qsizetype n = record.Predefs.Count;
        PredefCfg readed;
        readed.N = ReadedConfig;
        readed.Data = HexToStr(std::as_const(record.AppCfg));
        readed.D = QStringLiteral("0");
        readed.E = QStringLiteral("0");
        readed.V = QStringLiteral("0");
        readed.H = NoInfo;
        readed.I = LongToHex(BytesToLong(HexToStr(record.AppCfg.left(10))));
        for (qsizetype k = 0; k < n && k < record.Predefs.Items.size(); ++k) {
            const PredefCfg &entry = record.Predefs.Items.at(k);
            // The first entry with the same identifier lends D, which optionContext() tests for
            // locked options, and E, V and H. Without a match the defaults set above remain.
            if (entry.I == readed.I) {
                readed.D = entry.D;
                readed.E = entry.E;
                readed.V = entry.V;
                readed.H = entry.H;
                break;
            }
        }
        // Brings the list to exactly n entries so that the appended one sits at index n and Count
        // agrees with the size. With three predefined entries, the one read gets index 3 and Count
        // becomes 4.
        record.Predefs.Items.resize(n);
        record.Predefs.Items.append(readed);
        record.Predefs.Count = qint32(n + 1);
    }

    m_configList.clear();
    for (qsizetype k = 0; k < record.Predefs.Count && k < record.Predefs.Items.size(); ++k)
        m_configList.append(record.Predefs.Items.at(k).N);

    m_info = std::move(record);
    m_info.EditedCfg.clear();

    if (!m_configList.isEmpty()) {
        m_configListEnabled = true;
        // Chooses the last entry: the configuration just read if its length was right, otherwise
        // the last predefined one. showChoice() looks the entry up in m_info, so the record has to
        // be moved there first.
        showChoice(int(m_configList.size()) - 1);
        m_writeConfigEnabled = true;
        m_selPredefCfgEnabled = true;
        m_info.EditedCfg = m_info.Predefs.Items.at(m_configList.size() - 1).Data;
    }
    notify();

    // Reading the same configuration twice gives equal text, so setTxtCfgEdited() returns at once
    // and the flag stays false. The tree was cleared by runReadInfo() and is then built here; in
    // the other case the handler has already built it.
    m_cfgEditedDataChanged = false;
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
    if (!m_cfgEditedDataChanged && !BuildOptionTree(m_info.EditedCfg, m_info, m_tree))
        show(QStringLiteral("Something wrong"));
}

// ---------------------------------------------------------------- write

void Configurator::writeConfig()
{
    if (m_busy)
        return;
    FlowScope flow(*this);
    m_windowEnabled = false;
    notify();
    m_status.setText(ScanText);

    runWrite();

    if (m_port.isOpen())
        m_port.close();
    // Set after a failure or a stop as well, so the write can be tried again.
    m_writeConfigEnabled = true;
    m_windowEnabled = true;
}

void Configurator::runWrite()
{
    const QString portText = m_ports.choosePort();
    if (stopping())
        return;
    if (!IsUsablePortText(portText)) {
        show(QStringLiteral("Cant find device in boot mode"));
        return;
    }
    if (!openDevicePort(portText)) {
        reportOpenFailure(QStringLiteral("COMPort Error"));
        return;
    }
    Wait(500);
    if (stopping())
        return;
    // One second in all between opening the port and sending.
    Wait(500);
    if (stopping())
        return;

    // What is sent is the text of the write box, not EditedCfg. Text that leaves nothing after
    // cleaning is caught here, before a command without data could go out.
    const QString hex = CleanHex(m_txtCfgEdited);
    if (hex.isEmpty()) {
        show(QStringLiteral("Error! Config was not set\r\nWrong data context!"));
        return;
    }
    const std::optional<QString> answer =
        SendCommand(QStringLiteral("SETAPPCFG ") + hex, m_port, m_status);
    // A stop during the exchange suppresses both result messages, although the command may already
    // have reached the module.
    if (stopping())
        return;
    // A failed exchange and any answer other than OK end in the same error message.
    if (answer && TrimWhitespace(*answer) == QLatin1String("OK"))
        show(QStringLiteral("Config written successfully!"));
    else
        show(QStringLiteral("Error! Config was not set !"));
}

// ---------------------------------------------------------------- predefined configurations

void Configurator::setConfigListIndex(int index)
{
    if (index < 0) {
        // The technician typed into the list's text line: no entry is chosen.
        m_configListIndex = -1;
        notify();
        return;
    }
    showChoice(index);
}

void Configurator::showChoice(int index)
{
    // Stored even when it is outside the list, so each user of the index checks it again. Showing
    // an entry leaves EditedCfg alone; applyChoice() is the step that changes it.
    m_configListIndex = index;
    if (index >= 0 && index < m_configList.size() && index < m_info.Predefs.Count &&
        index < m_info.Predefs.Items.size()) {
        const PredefCfg &entry = m_info.Predefs.Items.at(index);
        m_txtConfigInfo = entry.H;
        m_lblShortInfoCfgName = QStringLiteral("Short info for configuration: ") + entry.N;
    } else {
        m_txtConfigInfo.clear();
        m_lblShortInfoCfgName = QStringLiteral("Short info");
    }
    notify();
}

void Configurator::showInfo()
{
    const int index = m_configListIndex;
    // An index outside the list leaves the text as it is, where showChoice() would clear it.
    if (index >= 0 && index < m_configList.size() && index < m_info.Predefs.Items.size()) {
        m_txtConfigInfo = m_info.Predefs.Items.at(index).H;
        notify();
    }
}

void Configurator::applyChoice()
{
    const int index = m_configListIndex;
    // -1 is "nothing chosen"; an index past the records cannot be applied.
    if (index < 0 || index >= m_info.Predefs.Items.size())
        return;
    // The bytes go first: setting the text may rebuild the tree, and that reads EditedCfg.
    m_info.EditedCfg = m_info.Predefs.Items.at(index).Data;
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
}

// ---------------------------------------------------------------- tree

bool Configurator::optionContext(OptionTree::Node configNode, const QString &key,
                                 OptionContext &context) const
{
    if (configNode == OptionTree::NoNode)
        return false;
    // The configuration node's tag holds the hex index of its predefined configuration, while the
    // option's index is part of the key. Both are text, so each is checked against its list before
    // it is used as an index.
    const QString configTag = m_tree.tag(configNode);
    if (!IsHexString(configTag))
        return false;
    const double configIndex = HexToLong(configTag);
    if (configIndex < 0 || configIndex >= double(m_info.Predefs.Items.size()))
        return false;
    context.optionIndex = IndexAt(key, OptionIndexPos, m_info.Options.Items.size());
    if (context.optionIndex < 0)
        return false;
    const PredefCfg &predef = m_info.Predefs.Items.at(int(configIndex));
    context.option = m_info.Options.Items.at(context.optionIndex);
    // Bit optionIndex of D marks an option that this predefined configuration fixes. Its preset is
    // read from that configuration's own data, not from EditedCfg.
    context.locked = TestBit(predef.D, context.optionIndex, 1);
    context.preset = context.locked ? ReadOptionValue(predef.Data, context.option) : QString();
    return true;
}

void Configurator::checkToggled(OptionTree::Node node)
{
    if (m_busy)
        return;
    // The selection carries the node over to mouseReleased(), which does the actual work.
    m_tree.setSelected(node);
    m_checkPending = true;
}

void Configurator::mouseReleased()
{
    if (m_busy || !m_checkPending)
        return;
    // Cleared before anything else, so a further release without a new toggle does nothing.
    m_checkPending = false;
    const OptionTree::Node s = m_tree.selected();
    if (s == OptionTree::NoNode)
        return;
    const QString key = m_tree.key(s);
    if (!key.startsWith(OptionWord)) {
        m_tree.setChecked(s, false);
        m_tree.clearSelection();
        return;
    }

    OptionContext context;
    if (!IsValueNodeKey(key)) {
        // An option node: only a leaf INT option opens an editor.
        m_tree.setChecked(s, false);
        if (!optionContext(m_tree.parent(s), key, context))
            return;
        const QString tag = m_tree.tag(s);
        if (m_tree.childCount(s) == 0 && context.option.T == QLatin1String("INT") &&
            !context.locked)
            integerEdit(s, context.option, tag);
        m_tree.clearSelection();
        return;
    }

    // The levels are configuration, option, value, so the context is looked up from the
    // grandparent. The value node's own key supplies the option index, because it begins with the
    // option's part.
    const OptionTree::Node optionNode = m_tree.parent(s);
    if (optionNode == OptionTree::NoNode)
        return;
    if (!optionContext(m_tree.parent(optionNode), key, context))
        return;
    const CfgOption &option = context.option;
    const int itemIndex = IndexAt(key, ItemIndexPos, option.Items.size());
    if (itemIndex < 0)
        return;

    if (IsListType(option.T)) {
        const QString value = m_tree.tag(s);
        // A locked option accepts no value but its preset. Another alternative is unticked again
        // and EditedCfg stays unchanged.
        if (!context.preset.isEmpty() && context.preset != value) {
            m_tree.setChecked(s, false);
            m_tree.clearSelection();
            return;
        }
        // Makes the alternatives behave like radio buttons. The clicked node is ticked explicitly
        // after the loop, so a click on the one already ticked, which the view has just cleared,
        // ticks it again.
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
        // Comes last because it may rebuild the tree, after which the node handles held here need
        // not be valid.
        applyValue(value, optionNode, option);
        return;
    }

    if (option.T == QLatin1String("BITFIELD")) {
        const CfgOptionItem &item = option.Items.at(itemIndex);
        // The option node's tag holds the current value. Ticking clears the bits of SM and sets
        // those of SV; unticking does so with RM and RV. From 05, with SM 06 and SV 02: 05 AND F9
        // is 01, OR 02 is 03.
        QString value = m_tree.tag(optionNode);
        if (m_tree.isChecked(s))
            value = HexOr(HexAnd(std::as_const(value), HexNot(item.SM)), item.SV);
        else
            value = HexOr(HexAnd(std::as_const(value), HexNot(item.RM)), item.RV);
        // For a locked option the result is replaced by the preset, and the loop below then puts
        // the ticks back to match it.
        if (!context.preset.isEmpty() && context.preset != value)
            value = context.preset;

        const QString display = WriteOptionValue(m_info.EditedCfg, option, value);
        m_tree.setText(optionNode, option.N + QLatin1Char(':') + display);
        m_tree.setTag(optionNode, value);

        OptionTree::Node child = m_tree.firstChild(optionNode);
        const int count = m_tree.childCount(optionNode);
        for (int i = 0; i < count && child != OptionTree::NoNode; ++i) {
            // A child whose key names no item is left alone, so that the
            // write box below still follows the configuration just changed.
            const int childItem = IndexAt(m_tree.key(child), ItemIndexPos, option.Items.size());
            if (childItem >= 0) {
                // One toggle can change bits that other items test, so each child is judged anew
                // from the whole value. With value 03, a child with M 06 and tag 02 is active,
                // since 03 AND 06 is 02.
                const bool active =
                    m_tree.tag(child) == HexAnd(std::as_const(value), option.Items.at(childItem).M);
                m_tree.setChecked(child, active);
                m_tree.setBold(child, active);
            }
            child = m_tree.nextSibling(child);
        }
        setTxtCfgEdited(StrToHex(m_info.EditedCfg));
        return;
    }

    // Reached by option types handled by neither branch above: no value is written, and the box is
    // just brought in line with EditedCfg.
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
}

void Configurator::doubleClicked()
{
    if (m_busy)
        return;
    // Drops a toggle still waiting for its mouse release, so that release does not act on the node
    // as well.
    m_checkPending = false;
    const OptionTree::Node s = m_tree.selected();
    if (s == OptionTree::NoNode)
        return;
    const QString key = m_tree.key(s);
    if (!key.startsWith(OptionWord)) {
        m_tree.setChecked(s, false);
        m_tree.clearSelection();
        return;
    }
    if (IsValueNodeKey(key))
        return;

    m_tree.setChecked(s, false);
    OptionContext context;
    if (!optionContext(m_tree.parent(s), key, context))
        return;
    const QString tag = m_tree.tag(s);
    // An option with child nodes is edited by ticking those, so an editor opens for a leaf alone.
    // A mouse release opens one just for INT; BIN and STR need the double-click.
    if (m_tree.childCount(s) == 0 && !context.locked) {
        const QString &type = context.option.T;
        if (type == QLatin1String("INT")) {
            m_intEditor.setTitle(context.option.N);
            integerEdit(s, context.option, tag);
        } else if (type == QLatin1String("BIN")) {
            binaryEdit(s, context.option, tag);
        } else if (type == QLatin1String("STR")) {
            stringEdit(s, context.option, tag);
        }
    }
    m_tree.clearSelection();
}

void Configurator::integerEdit(OptionTree::Node node, const CfgOption &option, const QString &tag)
{
    FlowScope flow(*this);
    m_intEditor.selectMode(int(IntValueEditor::Mode::Hex));
    m_intEditor.setTxtMax(option.M);
    m_intEditor.setTxtMin(option.m);
    // A tag that is not hex cannot be a starting value, so the option's minimum takes its place.
    const QString start = IsHexString(tag) ? tag : option.m;
    m_intEditor.setTxtOptValue(start);
    m_tree.setTag(node, start);
    // The result starts out equal to the input, so an editor that closes without setting one hands
    // the starting value to applyValue().
    m_intEditor.setResultText(m_intEditor.txtOptValue());
    notify();
    m_editors.runInt(m_intEditor);
    // A stop skips the write, but the starting value stays in the node's tag.
    if (stopping())
        return;
    applyValue(m_intEditor.resultText(), node, option);
}

qsizetype Configurator::fillLength(qsizetype length) const
{
    // L comes from the module: an option far longer than the configuration
    // cannot be written anyway (the codec refuses it), so its editor starts
    // with no more zeros than the configuration has bytes.
    return qBound<qsizetype>(0, length, m_info.EditedCfg.size());
}

void Configurator::binaryEdit(OptionTree::Node node, const CfgOption &option, const QString &tag)
{
    FlowScope flow(*this);
    m_binEditor.setTitle(option.N);
    const int length = option.L / 8;
    m_binEditor.setTxtLen(QString::number(length));
    // L counts bits and a byte takes two digits, so an L of 32 without a usable tag gives eight
    // zeros. The length shown in the editor is the option's own, not the limited one.
    const QString start =
        IsHexString(CleanHex(tag)) ? tag : QString(2 * fillLength(length), QLatin1Char('0'));
    m_binEditor.setTxtValue(start);
    m_tree.setTag(node, start);
    m_binEditor.setResultText(m_binEditor.txtValue());
    notify();
    m_editors.runBin(m_binEditor);
    if (stopping())
        return;
    applyValue(m_binEditor.resultText(), node, option);
}

void Configurator::stringEdit(OptionTree::Node node, const CfgOption &option, const QString &tag)
{
    FlowScope flow(*this);
    m_strEditor.setTitle(option.N);
    const int length = option.L / 8;
    m_strEditor.setTxtLen(QString::number(length));
    m_strEditor.selectMode(int(StrValueEditor::Mode::Ascii));
    // A tag of another length than the option's is replaced by "0" characters, one for each byte
    // up to the limit of fillLength().
    const QString start =
        tag.size() == length ? tag : QString(fillLength(length), QLatin1Char('0'));
    m_strEditor.setTxtValue(start);
    m_tree.setTag(node, start);
    m_strEditor.setResultText(m_strEditor.txtValue());
    notify();
    m_editors.runStr(m_strEditor);
    if (stopping())
        return;
    applyValue(m_strEditor.resultText(), node, option);
}

void Configurator::applyValue(const QString &value, OptionTree::Node optionNode,
                              const CfgOption &option)
{
    // The codec gets a copy, and the node's tag is set from that same copy after the write.
    QString written = value;
    const QString display = WriteOptionValue(m_info.EditedCfg, option, written);
    m_tree.setText(optionNode, option.N + QLatin1Char(':') + display);
    m_tree.setTag(optionNode, written);
    // Text and tag are set before this call, since it may rebuild the tree and optionNode with it.
    // When the bytes did not change there is no rebuild, and the two lines above are what keeps
    // the node up to date.
    setTxtCfgEdited(StrToHex(m_info.EditedCfg));
}

} // namespace modcfg
