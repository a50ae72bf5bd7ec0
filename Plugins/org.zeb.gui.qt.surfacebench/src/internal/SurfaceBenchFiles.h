#ifndef SURFACEBENCH_FILES_H
#define SURFACEBENCH_FILES_H

// Safe writing of the files a validation run produces (POSIX).
//
// - Result files grow by whole runs: the new text is written, together with
//   the earlier content, to a new file beside the result file, which then
//   replaces it by a rename. A kill, a full disk or a write error therefore
//   leaves either the earlier file or the earlier file plus the whole new
//   text, never a part of it.
// - Writers of one folder take turns: each holds an exclusive advisory lock
//   (flock) on the folder while it writes, so that concurrent runs append
//   their texts one after the other, never interleaved.
// - No write follows a symbolic link out of the folder it belongs to: the
//   target must not be a symbolic link, and its directory, resolved, must lie
//   inside the folder, resolved.

#include <functional>
#include <string>

namespace surfacebench
{

/// True when a file may be written at `path` on behalf of `folder`: `path`
/// is not a symbolic link and not a directory, and the directory that holds
/// it lies inside `folder` once every symbolic link is resolved. Else false
/// with the reason in `error`.
bool isSafeWriteTarget(const std::string& folder, const std::string& path, std::string& error);

/// Appends `text` to the file at `path` (created when missing) as described
/// above, holding the lock of `folder` (the directory that holds `path`).
/// `waiting` is called once when another writer holds the lock (the call
/// then waits for it). Leftovers of writers that were killed are removed.
/// False with the reason in `error` when nothing was appended.
bool appendWhole(const std::string& folder, const std::string& path, const std::string& text,
                 const std::function<void()>& waiting, std::string& error);

/// Writes a file through `write(temporaryPath)` beside `path` and renames it
/// to `path` when `write` returned true; checks `path` with
/// isSafeWriteTarget first. False with the reason in `error`.
bool replaceWhole(const std::string& folder, const std::string& path,
                  const std::function<bool(const std::string&)>& write, std::string& error);

} // namespace surfacebench

#endif
