// The debug adapter as a program of its own, speaking the debug adapter
// protocol on standard input and output: how the tests (and any editor that
// starts adapters as processes) run it.
'use strict';

const { DebugSession } = require('@vscode/debugadapter');
const { OrbasmDebugSession } = require('./session');

DebugSession.run(OrbasmDebugSession);
