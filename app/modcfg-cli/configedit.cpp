/*
 * Applies the command line's changes to a read session by driving the same objects an interactive
 * editor would use. A whole configuration or a predefined one replaces the edited configuration,
 * while a single assignment finds its option in the tree and then either toggles an item or
 * answers the option's value editor. The steps report little themselves, so each method reads the
 * resulting state back and compares it with what was asked for. A false return comes with an error
 * text, and the edited configuration may already have changed by then.
 */
#include "configedit.h"

#include "functions.h"
#include "optioncodec.h"
#include "optionkeys.h"
#include "readsession.h"

#include <QStringList>

namespace modcfg {

namespace {

// Mode buttons of the editors.
constexpr int IntHexMode = 0;
constexpr int IntDecMode = 1;
// The mode numbers overlap, so one has a meaning only together with the option's type: 1 is Dec
// for INT but ASCII for STR.
constexpr int StrHexMode = 0;
constexpr int StrAsciiMode = 1;

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The children of node in tree order.
QList<OptionTree::Node> Children(const OptionTree &tree, OptionTree::Node node)
{
    QList<OptionTree::Node> children;
    for (OptionTree::Node child = tree.firstChild(node); child != OptionTree::NoNode;
         child = tree.nextSibling(child))
        children << child;
    return children;
}

// The value node of an option whose item is meant by text: its name first,
// then its value V (for INT compared as a number, so 3 finds 00000003).
OptionTree::Node FindItem(const OptionTree &tree, OptionTree::Node option, const QString &type,
                          const QString &text)
{
    // The passes run from strict to loose over all children, so an exact name wins over an earlier
    // item that differs only in case, and any name wins over a value.
    const QList<OptionTree::Node> children = Children(tree, option);
    for (OptionTree::Node child : children)
        if (tree.text(child) == text)
            return child;
    for (OptionTree::Node child : children)
        if (tree.text(child).compare(text, Qt::CaseInsensitive) == 0)
            return child;
    const QString hex = CleanHex(text);
    if (hex.isEmpty())
        return OptionTree::NoNode;
    // Values are compared in a single pass, so the first item in tree order that matches as text
    // or as a number is taken.
    for (OptionTree::Node child : children) {
        const QString tag = tree.tag(child);
        if (tag == hex)
            return child;
        // Eight hex digits are 32 bits; longer input is matched only as text, and a tag that is
        // not hex is never converted.
        if (type == QLatin1String("INT") && hex.size() <= 8 && IsHexString(tag) &&
            HexToLong(tag) == HexToLong(hex))
            return child;
    }
    return OptionTree::NoNode;
}

QString ItemNames(const OptionTree &tree, OptionTree::Node option)
{
    QStringList names;
    for (OptionTree::Node child : Children(tree, option))
        names << Quoted(tree.text(child));
    return names.join(QStringLiteral(", "));
}

} // namespace

ConfigEdit::ConfigEdit(ReadSession &session)
    : m_configuration(session.configuration)
    , m_predefined(session.predefined)
    , m_treeEditor(session.treeEditor)
    , m_tree(session.tree)
    , m_editors(session.editors)
{
}

bool ConfigEdit::applyHex(const QString &hex, QString &error)
{
    // A byte takes two hex digits, so a Length of 16 needs exactly 32 digits after cleaning. An
    // empty result from CleanHex() is reported as "not valid hex digits" instead of as a count.
    const qint32 length = m_configuration.deviceInfo().Options.Length;
    const QString cleaned = CleanHex(hex);
    if (cleaned.isEmpty() || cleaned.size() != 2 * qsizetype(length)) {
        error =
            QStringLiteral("--hex: the configuration has %1 bytes (%2 hex digits), not %3 "
                           "hex digits")
                .arg(length)
                .arg(2 * length)
                .arg(cleaned.isEmpty() ? QStringLiteral("valid") : QString::number(cleaned.size()));
        return false;
    }
    (void)m_configuration.setEditedConfiguration(HexToStr(cleaned));
    // Success is judged by reading the edited text back, since the call's own result is discarded.
    if (m_configuration.txtCfgEdited() != cleaned) {
        error = QStringLiteral("--hex: the configuration was not taken");
        return false;
    }
    // A tree without roots means no predefined configuration matched the identifier, which is the
    // first 4 bytes, or 8 hex digits. The edited configuration has already been replaced here, so
    // after this refusal the caller must not write it.
    if (m_tree.roots().isEmpty()) {
        error = QStringLiteral("--hex: the configuration's identifier %1 matches no predefined "
                               "configuration of the module")
                    .arg(LongToHex(BytesToLong(HexToStr(cleaned.left(8)))));
        return false;
    }
    return true;
}

bool ConfigEdit::applyPredef(const QString &name, QString &error)
{
    const QStringList list = m_predefined.configList();
    // An exact match is tried first. The loop runs only while index is still negative, so it stops
    // at the first name that is equal when case is ignored.
    int index = int(list.indexOf(name));
    for (int i = 0; index < 0 && i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0) {
        QStringList quoted;
        for (const QString &entry : list)
            quoted << Quoted(entry);
        error = QStringLiteral("--predef: the module has no predefined configuration %1; it "
                               "has %2")
                    .arg(Quoted(name), quoted.join(QStringLiteral(", ")));
        return false;
    }
    // applyChoice() takes no index, so the choice has to be shown first.
    m_predefined.showChoice(index);
    const FlowResult applied = m_predefined.applyChoice();
    const DeviceInfo &info = m_configuration.deviceInfo();
    // The list index is also used for Predefs.Items, so it is checked against that size before
    // at() is called. A finished flow is not enough: the edited text must equal the predefined
    // data as hex.
    if (!applied.isDone() || index >= info.Predefs.Items.size() ||
        m_configuration.txtCfgEdited() != StrToHex(info.Predefs.Items.at(index).Data)) {
        error = QStringLiteral("--predef: %1 could not be applied").arg(Quoted(name));
        return false;
    }
    return true;
}

bool ConfigEdit::applySet(const QString &assignment, QString &error)
{
    // The split is at the first equals sign, so "MODE=a=b" gives the name "MODE" and the value
    // "a=b". Blanks are trimmed from the name but kept in the value, where they may matter to a
    // text option.
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(equals).trimmed();
    const QString value = assignment.mid(equals + 1);

    const QList<OptionTree::Node> roots = m_tree.roots();
    if (roots.isEmpty()) {
        error = QStringLiteral("--set: the module's configuration is not shown");
        return false;
    }
    const DeviceInfo &info = m_configuration.deviceInfo();

    // The option node whose option is named name (exactly, else ignoring case).
    OptionTree::Node node = OptionTree::NoNode;
    int optionIndex = -1;
    // The exact pass covers all children before case is ignored, so an exact name is found even
    // behind a similar one. Children whose key gives no option index are skipped.
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (OptionTree::Node child : Children(m_tree, roots.first())) {
            const int index = OptionIndexOfKey(m_tree.key(child), info.Options.Items.size());
            if (index < 0)
                continue;
            if (info.Options.Items.at(index).N.compare(name, sensitivity) == 0) {
                node = child;
                optionIndex = index;
                break;
            }
        }
        if (node != OptionTree::NoNode)
            break;
    }
    // Separates an option the module has but the current predefined configuration does not show
    // from a name it does not have at all.
    if (node == OptionTree::NoNode) {
        for (const CfgOption &option : info.Options.Items)
            if (option.N.compare(name, Qt::CaseInsensitive) == 0) {
                error = QStringLiteral("--set: option %1 is not shown in the predefined "
                                       "configuration %2")
                            .arg(Quoted(name), Quoted(m_tree.text(roots.first())));
                return false;
            }
        error = QStringLiteral("--set: the module has no option %1").arg(Quoted(name));
        return false;
    }
    const CfgOption &option = info.Options.Items.at(optionIndex);

    if (m_tree.childCount(node) > 0) {
        const bool bitField = option.T == QLatin1String("BITFIELD");
        // The minus sign means uncheck for bit fields only; for a list option it stays part of the
        // item's name or value.
        const bool uncheck = bitField && value.startsWith(QLatin1Char('-'));
        const QString itemText = uncheck ? value.mid(1) : value;
        const OptionTree::Node item = FindItem(m_tree, node, option.T, itemText);
        if (item == OptionTree::NoNode) {
            error = QStringLiteral("--set: option %1 has no item %2; its items are %3")
                        .arg(Quoted(option.N), Quoted(itemText), ItemNames(m_tree, node));
            return false;
        }
        // Taken before the toggle, because it is the value the option must have afterwards.
        const QString itemValue = m_tree.tag(item);
        // The view toggles the check box before it reports the toggle; a bit
        // field's item is set to what was asked for.
        const bool wanted = bitField ? !uncheck : !m_tree.isChecked(item);
        // A list item is flipped from its present state, so one that was already checked is
        // reported as unchecked. Whether the option still holds it is decided by the check on the
        // tree below.
        m_tree.setChecked(item, wanted);
        m_treeEditor.checkToggled(item);
        m_treeEditor.mouseReleased();

        // The nodes are looked up again by key after the editor has handled the toggle. A
        // bit-field item must have the requested state; a list option must carry the item's value
        // as its tag and show the item checked.
        const OptionTree::Node after = m_tree.find(m_tree.key(node));
        const OptionTree::Node itemAfter = m_tree.find(m_tree.key(item));
        const bool taken = bitField ? m_tree.isChecked(itemAfter) == !uncheck
                                    : m_tree.tag(after) == itemValue && m_tree.isChecked(itemAfter);
        if (!taken) {
            // The node's text is the name, a colon and the value, so mid(size + 1) leaves the
            // value: "MODE:01" gives "01".
            error = QStringLiteral("--set: %1 was refused: option %2 keeps %3%4")
                        .arg(Quoted(assignment), Quoted(option.N),
                             Quoted(m_tree.text(after).mid(option.N.size() + 1)),
                             m_tree.foreColour(after) == OptionTree::Colour::Red
                                 ? QStringLiteral(" (locked at its preset)")
                                 : QString());
            return false;
        }
        return true;
    }

    // A leaf option: its value editor opens on a double-click.
    QString text = value;
    // Stays -1 when no prefix names a mode. A prefix is cut off before the text is queued, so
    // "dec:10" queues "10" in Dec mode.
    int mode = -1;
    if (option.T == QLatin1String("INT")) {
        if (text.startsWith(QLatin1String("dec:"), Qt::CaseInsensitive)) {
            text = text.mid(4);
            mode = IntDecMode;
        } else if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
            text = text.mid(4);
            mode = IntHexMode;
        }
    } else if (option.T == QLatin1String("STR")) {
        if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
            text = text.mid(4);
            mode = StrHexMode;
        } else if (text.startsWith(QLatin1String("ascii:"), Qt::CaseInsensitive)) {
            text = text.mid(6);
            mode = StrAsciiMode;
        }
    } else if (option.T != QLatin1String("BIN")) {
        error = QStringLiteral("--set: option %1 of type %2 has no items and no value editor")
                    .arg(Quoted(option.N), option.T);
        return false;
    }

    // The answer must be queued before the double-click, which opens the editor, and the node
    // selected before it, as doubleClicked() takes no node. An unchanged number of openings
    // afterwards means no editor opened, which is reported as a locked option.
    const qsizetype openings = m_editors.openings().size();
    m_editors.enqueue(text, mode);
    m_tree.setSelected(node);
    m_treeEditor.doubleClicked();
    if (m_editors.openings().size() == openings) {
        error = QStringLiteral("--set: option %1 is locked at its preset %2")
                    .arg(Quoted(option.N), Quoted(m_tree.text(node).mid(option.N.size() + 1)));
        return false;
    }
    if (!m_editors.openings().last().accepted) {
        error = QStringLiteral("--set: %1 was refused by the value editor").arg(Quoted(assignment));
        return false;
    }
    // An accepted editor can still leave a value that does not fit; the option's text then shows
    // WrongValue after the colon.
    const OptionTree::Node after = m_tree.find(m_tree.key(node));
    if (m_tree.text(after) == option.N + QLatin1Char(':') + WrongValue) {
        error = QStringLiteral("--set: %1 does not fit the option").arg(Quoted(assignment));
        return false;
    }
    return true;
}

} // namespace modcfg
