// The veltoma extension: starts veltoma-lsp (veltoma.path, else the one on PATH) for plain text
// and Markdown, hands it the veltoma settings, and shows its report of the open text on request.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

// The server's command: the configured path, or veltoma-lsp on PATH.
function serverCommand() {
  const configured = vscode.workspace.getConfiguration('veltoma').get('path');
  return configured && configured.trim() !== '' ? configured : 'veltoma-lsp';
}

// The settings as the server reads them, from the veltoma section.
function serverSettings() {
  const section = vscode.workspace.getConfiguration('veltoma');
  const settings = {};
  for (const key of ['formats', 'style', 'maxSentence', 'maxCommas', 'maxKanjiRun', 'aozora',
                     'checks', 'maxDigits', 'maxSameEndings', 'endingLength']) {
    const value = section.get(key);
    if (value !== undefined) settings[key] = value;
  }
  return settings;
}

function activate(context) {
  const executable = { command: serverCommand() };  // standard input and output
  client = new LanguageClient('veltoma', 'veltoma', { run: executable, debug: executable }, {
    documentSelector: [
      { scheme: 'file', language: 'plaintext' },
      { scheme: 'file', language: 'markdown' },
      { scheme: 'untitled', language: 'plaintext' },
    ],
    initializationOptions: serverSettings(),
    synchronize: { configurationSection: 'veltoma' },
  });
  context.subscriptions.push(vscode.commands.registerCommand('veltoma.showReport', async () => {
    const editor = vscode.window.activeTextEditor;
    if (!editor || !client) return;
    const report = await client.sendRequest('veltoma/report', {
      textDocument: { uri: editor.document.uri.toString() },
    });
    const doc = await vscode.workspace.openTextDocument({
      language: 'json', content: JSON.stringify(report, null, 2),
    });
    await vscode.window.showTextDocument(doc, { preview: true });
  }));
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration((event) => {
    if (event.affectsConfiguration('veltoma.path')) {
      vscode.window.showInformationMessage('veltoma: reload the window to start the new veltoma-lsp');
    }
  }));
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, serverCommand, serverSettings };
