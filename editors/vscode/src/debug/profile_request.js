// The adapter's profile requests, which the editor's "Orbasm: Profile"
// sends during a session: "profileStart" { frames } empties zxrun's counts,
// turns counting on and runs the program from where it stands, for that
// many frames or (frames 0) until the next stop; "profileWrite" { file }
// stops counting and writes the counts to the file.
'use strict';

const { ContinuedEvent } = require('@vscode/debugadapter');

const THREAD = 1;

// Serves one of the requests for the session; false when it is none of them.
async function profileRequest(session, command, response, args) {
  if (command !== 'profileStart' && command !== 'profileWrite') return false;
  try {
    const machine = session.machine;
    if (!machine) throw new Error('the program is not running');
    if (command === 'profileWrite') {
      if (!args || !args.file) throw new Error('profileWrite needs a file');
      await machine.send('profile off');
      await machine.send(`profile ${args.file}`);
    } else {
      if (session.busy) throw new Error('A step is going on: pause it first.');
      const frames = Number((args && args.frames) || 0);
      if (!Number.isInteger(frames) || frames < 0) throw new Error(`not a number of frames: ${args.frames}`);
      // A run of some frames starts from a stop: a running machine stops
      // first, quietly.
      if (session.running && frames > 0) {
        await session.untilStop('pause');
        session.running = false;
      }
      await machine.send('profile clear');
      await machine.send('profile on');
      if (!session.running) {
        session.regs = null;
        session.handles.reset();
        session.running = true;
        await machine.send(frames > 0 ? `run ${frames}` : 'run');
        session.sendEvent(new ContinuedEvent(THREAD));
      }
    }
    response.body = {};
    session.sendResponse(response);
  } catch (error) {
    session.sendErrorResponse(response, 12, error.message);
  }
  return true;
}

module.exports = { profileRequest };
