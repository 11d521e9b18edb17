#pragma once
// The command shell behind Alt+D and the File menu: a full-screen window, the notice, an interactive command
// processor, and the monitor screen back as it was.
namespace vx {

struct Program;
void runDosShell(Program& program);

}  // namespace vx
