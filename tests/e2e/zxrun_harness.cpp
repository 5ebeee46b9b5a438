/*
 * Assembles a test's program, opens an emulator session on the chosen ROM and loads the snapshot
 * into it, then turns the session's text replies into values to compare. Commands share that one
 * session, so each acts on the state the last one left. A failed check here is recorded and the
 * test goes on.
 */
#include "zxrun_harness.hpp"

#ifdef ORBASM_HAVE_EMULATOR

#include <fstream>

namespace e2e {

namespace {

RunResult assembled(const std::vector<std::string>& program) {
    if (program.empty()) return {};
    RunResult r = assemble(program);
    EXPECT_EQ(r.status, 0) << r.text();
    return r;
}

std::string written_rom(const std::string& dir, std::string bytes) {
    if (bytes.empty()) return "";
    bytes.resize(spectrum::PAGE_SIZE);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // session gets its path.
    std::ofstream(dir + "/rom.bin", std::ios::binary) << bytes;
    return dir + "/rom.bin";
}

}  // namespace

// The blank put before the name keeps a search for F from matching inside AF.
std::string reply_field(const std::string& reply, const std::string& name) {
    const std::size_t at = reply.find(" " + name + "=");
    if (at == std::string::npos) return "?";
    const std::size_t from = at + name.size() + 2;
    return reply.substr(from, reply.find_first_of(" \n", from) - from);
}

Machine::Machine(const std::vector<std::string>& program, const std::string& rom)
    : built(assembled(program)), dir(built.dir), snapshot(dir.empty() ? "" : dir + "/test.z80"), session(rom) {
    if (!program.empty()) load(snapshot);
}

Machine::Machine(const std::vector<std::string>& program, const RomBytes& rom)
    : built(assembled(program)), dir(built.dir), snapshot(dir + "/test.z80"), session(written_rom(dir, rom.bytes)) {
    load(snapshot);
}

std::string Machine::operator()(const std::string& line) {
    std::string reply = session.command(line);
    // A slice is a frame: the cap only keeps a run that never stops from hanging the test.
    for (int slices = 0; session.running() && slices < 2000; ++slices) reply += session.run_slice();
    return reply;
}

void Machine::load(const std::string& path) {
    EXPECT_EQ(session.command("load " + path).substr(0, 2), "ok");
}

void Machine::history_on() {
    EXPECT_EQ(session.command("history on").substr(0, 13), "ok history on");
}

std::string Machine::reg(const std::string& name) {
    return reply_field(session.command("regs"), name);
}

std::string Machine::mem(const std::string& address, const std::string& length) {
    const std::string reply = session.command("mem " + address + " " + length);
    // For "ok page=0 02\n" the blank is at 9 and the size is 13, so this takes 2 characters from
    // 10, without the newline.
    return reply.substr(reply.find(' ', 3) + 1, reply.size() - reply.find(' ', 3) - 2);
}

}  // namespace e2e

#endif
