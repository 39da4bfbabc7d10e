// The tree lister: "dirlimb X:" (or "X:\") writes every directory of drive X, one DOS path per
// line with CR LF: the root first as "X:\", then each directory below it without a trailing
// "\" ("X:\UTILS", "X:\UTILS\DOS"), each directory followed by the directories inside it, in
// name order. Only what DOS can see is listed.
#pragma once

namespace outside {

int DIRLIMBMAIN(int argc, char** argv);

}  // namespace outside
