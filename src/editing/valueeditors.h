#pragma once

namespace modcfg {

class IntValueEditor;
class BinValueEditor;
class StrValueEditor;

// Opens a value editor modally and returns once it has been hidden, that is
// after OK with a valid entry or after Cancel. The caller has filled the
// editor's fields and its result text before the call and reads the result
// text afterwards. The editors belong to the caller (the Configurator keeps
// one of each for the life of the main window); an implementation only shows
// them: the dialogs of the GUI, or ScriptedValueEditors for tests and the
// command line.
class ValueEditors
{
public:
    virtual ~ValueEditors() = default;
    virtual void runInt(IntValueEditor &editor) = 0;
    virtual void runBin(BinValueEditor &editor) = 0;
    virtual void runStr(StrValueEditor &editor) = 0;
};

} // namespace modcfg
