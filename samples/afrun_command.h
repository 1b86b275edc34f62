#pragma once
// The host's "afrun" command: one field event on a form field, its built-in form function run
// natively through the field event, and the event's outcome as one JSON line.

namespace TQ {
namespace Sample {

// afrun FILE FIELD --trigger keystroke|format|validate|calculate [--value TEXT] [--script TEXT]
// (argv[1] is the command); "--password PW" was taken out before. Without --script the field's
// own action for the trigger is run; without --value the event carries the field's value text.
// Returns the exit status: 1 for a field name the form does not have, 2 for wrong usage.
int RunAfRun(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
