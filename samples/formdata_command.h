#pragma once
// The host's "formdata" command: a form's data exported as FDF or XFDF, imported from either,
// or submitted to a URL.

namespace TQ {
namespace Sample {

// formdata export FILE -o OUT --format fdf|xfdf [--fields A,B] [--exclude] [--empty] [--annots]
//   [--author NAME] [--file-name NAME]
// formdata import FILE DATA -o OUT [--new-names] [--incremental]
// formdata submit FILE URL --format fdf|xfdf|html|pdf [--get] [--fields A,B] [--submit-field NAME]
// (argv[1] is the command); "--password PW" was taken out before. Returns the exit status: 1 for
// a field name the form does not have, 2 for wrong usage.
int RunFormData(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
