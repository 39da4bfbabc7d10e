// The text file viewer: shows a text or ANSI file to the caller and on the local screen,
// paged with the MORE prompt, stopped by Ctrl-K or Ctrl-X from either end.
#pragma once

#include <string_view>

// Shows the file (name + "G" first when ANSI is on and that file exists). Returns at once,
// showing nothing, when neither name can be opened.
void SHOWTEXTFILE(std::string_view name);
