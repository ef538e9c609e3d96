#ifndef VEMRA_PRINTABLETEXT_H
#define VEMRA_PRINTABLETEXT_H

#include <string>

namespace vmr {

/// text fit to be shown on a terminal as one line, whatever bytes a file put
/// into it: a new line as "\n", a tab as "\t", every other control character
/// (C0, DEL, and C1 as UTF-8 encodes it) and every byte that is not part of
/// valid UTF-8 as "\xNN", so that no escape sequence reaches the terminal
/// and a NUL cuts nothing off. Valid UTF-8 otherwise stays as it is.
std::string printableText(const std::string &text);

} // namespace vmr

#endif
