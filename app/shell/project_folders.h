#pragma once
// Project folders ("<name>.tarnwick"): safe names, new untitled folders, whole-folder copies and
// the copies of the library samples a project uses.

#include <set>
#include <string>

// Slashes, backslashes and colons become "-", blanks at both ends go; "" when nothing usable
// (empty, "." or "..") remains.
std::string sanitize_file_name(const std::string& name);
// folder/name.tarnwick, absolute and lexically normalised.
std::string project_folder_path(const std::string& folder, const std::string& name);
// "untitled-" and the local date and time, with "-2", "-3", ... when that exists already.
std::string new_project_path(const std::string& folder);
// Copies the folder with everything in it; never overwrites a file. A file that is still being
// written (left_out, e.g. the take being recorded) stays behind with a warning.
bool copy_project(const std::string& from, const std::string& to, const std::string& left_out = {});
// Copies each named library sample that the project does not hold yet into its "samples".
void copy_used_samples(const std::string& project_folder, const std::string& library_samples_folder,
                       const std::set<std::string>& names);

// Where writing output would touch the project in project_folder. Judged on the file it would
// really write: links followed (a dangling one to the file it would create) and, for a file that
// exists, its device and inode against every file of the project (a hard link, say).
enum class OutputConflict { none, inside_project, project_file };
OutputConflict output_conflict(const std::string& output, const std::string& project_folder);
// Whether writing a and writing b would write one file, judged the same way.
bool same_output_file(const std::string& a, const std::string& b);
