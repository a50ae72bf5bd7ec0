#ifndef RAMULUS_APP_OUTPUTSET_H
#define RAMULUS_APP_OUTPUTSET_H

#include <memory>
#include <string>
#include <vector>

// The files one run writes, committed together: they appear under their
// final names all at once, after every one of them was written and verified,
// or not at all.
//
// How: each folder that receives outputs gets a hidden staging folder
// (".ramulus-staging-PID") that the files are written into under their final
// names. commit() writes a manifest of them into it (the commit point), then
// moves them into place and removes the staging folder. The last file staged
// is the set's key file (the tree of `analyze`): its old version is removed
// before and the new one moved in after all others, so a folder holds a key
// file only together with the files that belong to it.
//
// A run takes an advisory lock on the folder (".ramulus.lock", flock) for as
// long as its OutputSet lives; a second run into the same folder is refused
// with one clear line. Whoever takes the lock first finishes what an
// interrupted run left: a staging folder with a complete manifest is moved
// into place, one without is removed, and stray temporary files of dead
// processes are deleted. Nothing an interrupted run wrote outlives the next
// start.
//
// Errors are UserErrors of one line that name the final files. Not thread
// safe: one OutputSet at a time per process (nested sets on the same folder
// share the lock); files staged by one thread may be written by others (the
// names they show in messages are looked up under a lock).
class OutputSet
{
public:
  enum class Kind
  {
    File,
    Image, // the extension must be an image format we can write
  };

  OutputSet();
  ~OutputSet(); // without commit(): removes what was staged and releases the locks
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Checks, before any work, that the output can be written: its folder
  // exists and is writable (or can be created), the name is no folder, an
  // image has a supported extension. Locks the folder if it exists already.
  void expect(const std::string& finalPath, Kind kind = Kind::File);
  // The same for a folder that will receive outputs.
  void expectFolder(const std::string& folder);

  // The path to write an output to now; creates and locks its folder when
  // needed. The file must be complete when commit() is called.
  std::string stage(const std::string& finalPath);

  // Moves every staged file to its final name (see the class comment).
  void commit();

  // The name to show the user for a path: the final name of a staged or
  // temporary file, otherwise the path itself.
  static std::string displayName(const std::string& path);
  // Records that `temporary` will become `finalPath` (for displayName).
  static void registerName(const std::string& temporary, const std::string& finalPath);
  static void forgetName(const std::string& temporary);

  // For tests of the commit: kills the process (SIGKILL) at the named point
  // when the environment variable RAMULUS_TEST_CRASH_AT names it.
  static void crashPoint(const char* name);

private:
  struct Folder;
  Folder& folder(const std::string& path, bool create);
  std::vector<std::unique_ptr<Folder>> m_folders;
  bool m_committed = false;
};

#endif
