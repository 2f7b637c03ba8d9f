// The extension's entry point loaded in Node against stand-ins of the `vscode` module and of
// vscode-languageclient's LanguageClient: it activates, and the client it makes starts the
// configured veltoma-lsp, which answers initialize with the settings it was handed.
// Usage: VELTOMA_LSP=path/to/veltoma-lsp node --test test/
'use strict';

const assert = require('node:assert');
const { spawn } = require('node:child_process');
const Module = require('node:module');
const path = require('node:path');
const test = require('node:test');

const lspPath = process.env.VELTOMA_LSP;

// The settings the stand-in workspace holds.
let configuration = {};
const registered = [];

const vscodeStandIn = {
  workspace: {
    getConfiguration: (section) => ({
      get: (key) => configuration[`${section}.${key}`],
    }),
    onDidChangeConfiguration: () => ({ dispose() {} }),
    openTextDocument: async () => ({}),
  },
  window: {
    activeTextEditor: undefined,
    showInformationMessage: () => {},
    showTextDocument: async () => {},
  },
  commands: {
    registerCommand: (name, callback) => {
      registered.push(name);
      return { dispose() {}, callback };
    },
  },
};

// A LanguageClient that starts its server as vscode-languageclient does over stdio: it runs the
// command, sends initialize with the initialization options, and is started once it is answered.
const clients = [];
class LanguageClientStandIn {
  constructor(id, name, serverOptions, clientOptions) {
    Object.assign(this, { id, name, serverOptions, clientOptions });
    clients.push(this);
  }

  start() {
    this.process = spawn(this.serverOptions.run.command, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    const body = JSON.stringify({
      jsonrpc: '2.0', id: 1, method: 'initialize',
      params: { processId: process.pid, capabilities: {},
                initializationOptions: this.clientOptions.initializationOptions },
    });
    this.process.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    return new Promise((resolve, reject) => {
      let buffer = Buffer.alloc(0);
      this.process.on('error', reject);
      this.process.stdout.on('data', (data) => {
        buffer = Buffer.concat([buffer, data]);
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const length = Number(/Content-Length: (\d+)/i.exec(buffer.subarray(0, end).toString())[1]);
        if (buffer.length < end + 4 + length) return;
        this.initializeResult = JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString());
        resolve();
      });
    });
  }

  stop() {
    const body = '{"jsonrpc":"2.0","method":"exit"}';
    this.process.stdin.end(`Content-Length: ${body.length}\r\n\r\n${body}`);
    return new Promise((resolve) => this.process.on('exit', resolve));
  }
}

const originalLoad = Module._load;
Module._load = function load(request, parent, isMain) {
  if (request === 'vscode') return vscodeStandIn;
  if (request === 'vscode-languageclient/node') {
    return { LanguageClient: LanguageClientStandIn };
  }
  return originalLoad.call(this, request, parent, isMain);
};

const extension = require(path.join(__dirname, '..', 'extension.js'));

test('the server comes from veltoma.path, else from PATH', () => {
  configuration = {};
  assert.strictEqual(extension.serverCommand(), 'veltoma-lsp');
  configuration = { 'veltoma.path': '  ' };
  assert.strictEqual(extension.serverCommand(), 'veltoma-lsp');
  configuration = { 'veltoma.path': '/opt/veltoma/bin/veltoma-lsp' };
  assert.strictEqual(extension.serverCommand(), '/opt/veltoma/bin/veltoma-lsp');
});

test('activation starts the configured server with the settings', { skip: !lspPath }, async () => {
  configuration = {
    'veltoma.path': lspPath, 'veltoma.formats': ['genko', '30x40'], 'veltoma.style': true,
    'veltoma.maxSentence': 80,
  };
  const subscriptions = [];
  await extension.activate({ subscriptions });
  assert.deepStrictEqual(registered, ['veltoma.showReport']);
  assert.strictEqual(clients.length, 1);
  const client = clients[0];
  assert.strictEqual(client.serverOptions.run.command, lspPath);
  assert.deepStrictEqual(client.clientOptions.initializationOptions,
                         { formats: ['genko', '30x40'], style: true, maxSentence: 80 });
  assert.deepStrictEqual(client.clientOptions.documentSelector.map((s) => s.language),
                         ['plaintext', 'markdown', 'plaintext']);
  assert.strictEqual(client.initializeResult.result.serverInfo.name, 'veltoma-lsp');
  assert.strictEqual(client.initializeResult.result.capabilities.textDocumentSync.change, 2);
  await extension.deactivate();
});
