// The language server: JSON-RPC 2.0 messages in, responses and notifications out, over the open
// documents and their measures.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lsp/diagnostics.h"
#include "lsp/document_text.h"
#include "lsp/measure_join.h"

// One open document.
struct OpenDocument {
  std::string text;  // as the client sent it, UTF-8
  std::int64_t version = 0;
  MeasuredText measure;  // of the current text
  bool hasNul = false;   // the text holds U+0000 and could not be measured
};

// The server's state between messages.
class Server {
 public:
  // A server that writes each outgoing message body with write.
  explicit Server(std::function<void(const std::string&)> write) : write_(std::move(write)) {}

  // Handles one message body.
  void Handle(const std::string& body);

  // Tells the client that some input was no frame, by a log message.
  void InputError(const std::string& what);

  // Whether exit has been received.
  bool Exited() const { return exited_; }

  // The process's status at exit: 0 after shutdown, 1 otherwise.
  int ExitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  void Request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, nlohmann::json& params);

  void Respond(const nlohmann::json& id, const nlohmann::json& result);
  void RespondRaw(const nlohmann::json& id, const std::string& resultJson);
  void RespondError(const nlohmann::json& id, int code, const std::string& message);
  void Notify(const std::string& method, const nlohmann::json& params);
  void Log(const std::string& message);
  void ShowMessage(int type, const std::string& message);

  nlohmann::json Initialize(const nlohmann::json& params);
  void ApplySettings(const nlohmann::json& section);

  void DidOpen(nlohmann::json& params);
  void DidChange(const nlohmann::json& params);
  void DidClose(const nlohmann::json& params);

  // Measures the document again and publishes its diagnostics.
  void Remeasure(const std::string& uri, OpenDocument& document);
  void Publish(const std::string& uri, const OpenDocument& document);
  void RefreshLenses();
  void RemeasureAll();

  // The quick fixes of the diagnostics in a codeAction request's context, as edits of uri.
  static nlohmann::json QuickFixes(const std::string& uri, const nlohmann::json& params);
  static nlohmann::json CodeLenses(const std::string& uri, const OpenDocument& document);
  // The document named by params.textDocument.uri; nullptr with an error response when none.
  OpenDocument* Named(const nlohmann::json& params, std::string& uri);

  std::function<void(const std::string&)> write_;
  bool initialized_ = false;  // initialize answered
  bool shutdown_ = false;     // shutdown answered
  bool exited_ = false;       // exit received
  PositionUnit unit_ = PositionUnit::Utf16;
  bool lensRefresh_ = false;  // the client takes workspace/codeLens/refresh
  std::int64_t nextRequest_ = 1;
  EditorSettings settings_;
  std::map<std::string, OpenDocument> documents_;
};
