// The host's command line as the program receives it: host paths become DOS
// paths, and a word that DOS would read as another host file is refused.
#pragma once

#include <string>

// The command tail (code page 850, a blank before each word) of the words
// argv[1] to argv[argc - 1], with DOS installed:
//  - a word that names an existing host file or directory (from the host's
//    current directory, links followed) becomes the DOS path of that entry,
//    unless it already is its DOS name: a word without "/" of printable ASCII
//    that is an 8.3 name as typed and, in upper case, the DOS name of an entry
//    of C:'s root;
//  - the DOS path is C:\DIR\NAME.EXT, each component the DOS name that
//    DOSFS_LIST gives it, when the entry lies at or below C:'s root and the
//    directory part ("\DIR\") has at most 64 characters; else D:\NAME.EXT on a
//    drive mapped for the entry's directory (one whose root it is already, or
//    the first free letter from D: on); a directory's ends with "\";
//  - any other word passes unchanged;
//  - a word is refused when DOS, reading it (each blank-separated part of an
//    unchanged word) from C:'s root, or with an extension of 1 to 3
//    characters added to its last component when it has none, reaches a host
//    entry other than the one the word names there on the host (the host
//    name spelt the same, else the one name that differs from it only in the
//    case of letters A to Z), or when the word with that extension names a
//    host file that DOS knows by another name (its alias, when its 8.3 name
//    is shared); a word in DOS's syntax is read behind its node prefix
//    "LOC::", and refused as well when the host reads it (or it with that
//    extension) as the name of another entry than the one DOS reaches; DOS's
//    reading lists each directory once.
// False with a one-line message in `error` when a word is refused: the file
// the word stands for, the one DOS would open, and what to type instead.
bool HOSTARGS_TAIL(int argc, char **argv, std::string &tail,
                   std::string &error);
