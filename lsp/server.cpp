/*
 * Turns each JSON-RPC message body into work on the open documents and sends the answers through
 * write_. Handle checks the envelope, then passes a message with an id to Request and one without
 * to Notification; the protocol and JSON exceptions they throw become an error response or a log
 * line. Opening, changing or reconfiguring measures the text at once and stores the result, which
 * the lens and report requests only read. Initialize must come first, because it fixes the unit in
 * which later positions are read and written. After shutdown, requests are refused and only the
 * exit notification counts.
 */
#include "lsp/server.h"

#include <malloc.h>

#include <cstring>
#include <vector>

namespace {

using nlohmann::json;

// The error codes of JSON-RPC and of the protocol.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// The severities of a diagnostic.
constexpr int kSeverityError = static_cast<int>(Severity::Error);

// The types of window/showMessage and window/logMessage.
constexpr int kMessageError = 1;

// A thrown reason for an error response with the protocol's code.
struct ProtocolError {
  int code;
  std::string message;
};

// Replaces invalid UTF-8 with U+FFFD, where the library's default would throw: a string with
// broken bytes must not stop the message that carries it.
std::string Dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The path of a file: URI, its escapes decoded; the URI itself for any other.
std::string FileOf(const std::string& uri) {
  if (uri.compare(0, 7, "file://") != 0) return uri;
  std::size_t start = uri.find('/', 7);
  if (start == std::string::npos) return uri;
  std::string path;
  for (std::size_t i = start; i < uri.size(); ++i) {
    const auto hex = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // An escape counts only with two hex digits after it: %20 becomes 2 * 16 + 0 = 32, a space,
    // while %zz is kept as it stands. Bytes are appended one by one, so the escapes of a multibyte
    // character join up again.
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

// The member name of object value, which must be a string.
const std::string& StringAt(const json& value, const char* name) {
  // The key is looked for before [] is used, since reading a missing key of a const object is
  // undefined. The returned reference points into value, which must outlive it.
  if (!value.is_object() || !value.contains(name) || !value[name].is_string()) {
    throw ProtocolError{kInvalidParams, std::string("\"") + name + "\" must be a string"};
  }
  return value[name].get_ref<const std::string&>();
}

// The member name of object value, which must be an object.
const json& ObjectAt(const json& value, const char* name) {
  if (!value.is_object() || !value.contains(name) || !value[name].is_object()) {
    throw ProtocolError{kInvalidParams, std::string("\"") + name + "\" must be an object"};
  }
  return value[name];
}

// A position of the protocol from JSON.
Position PositionAt(const json& value, const char* name) {
  const json& p = ObjectAt(value, name);
  if (!p.contains("line") || !p["line"].is_number_integer() || !p.contains("character") ||
      !p["character"].is_number_integer()) {
    throw ProtocolError{kInvalidParams, std::string("\"") + name + "\" is not a position"};
  }
  return Position{p["line"].get<std::int64_t>(), p["character"].get<std::int64_t>()};
}

json PositionJson(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }

json RangeJson(const Position& start, const Position& end) {
  return {{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}

// The section of the settings named veltoma, or the settings themselves when they are it.
const json* VeltomaSection(const json& settings) {
  if (!settings.is_object()) return nullptr;
  // Once a veltoma member exists, only that member counts: {"veltoma": 5} gives nullptr, and so no
  // change, rather than having the outer object read as the settings.
  if (settings.contains("veltoma")) {
    return settings["veltoma"].is_object() ? &settings["veltoma"] : nullptr;
  }
  return &settings;
}

// A limit's value as the command line takes it: an integer, or a string of one.
bool LimitValue(const json& value, std::string& out) {
  if (value.is_number_integer()) {
    out = std::to_string(value.get<std::int64_t>());
    return true;
  }
  if (value.is_string()) {
    out = value.get<std::string>();
    return true;
  }
  if (value.is_number()) {
    out = Dump(value);
    return true;
  }
  return false;
}

}  // namespace

void Server::Handle(const std::string& body) {
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    RespondError(nullptr, kParseError, "the message is not JSON");
    return;
  }
  // The id is copied before the envelope is checked, so that an error can still carry it. An
  // array, and thus a JSON-RPC batch, is no object and is refused below with a null id.
  const bool hasId = message.is_object() && message.contains("id");
  const json id = hasId ? message["id"] : json(nullptr);
  if (!message.is_object() || !message.contains("jsonrpc") || message["jsonrpc"] != "2.0") {
    RespondError(hasId && (id.is_string() || id.is_number_integer()) ? id : json(nullptr),
                 kInvalidRequest, "not a JSON-RPC 2.0 message");
    return;
  }
  if (!message.contains("method")) {
    // Answers to the workspace/codeLens/refresh requests end here; nothing waits for them.
    if (hasId && (message.contains("result") || message.contains("error"))) return;  // a response
    RespondError(hasId ? id : json(nullptr), kInvalidRequest, "a message without a method");
    return;
  }
  // An explicit null id makes hasId true, so such a message is refused here instead of passing as
  // a notification.
  if (!message["method"].is_string() || (hasId && !id.is_string() && !id.is_number_integer())) {
    RespondError(hasId && (id.is_string() || id.is_number_integer()) ? id : json(nullptr),
                 kInvalidRequest, "the method or the id is not of its type");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  // Moved rather than copied, and handed to Notification as non-const, so that DidOpen can in turn
  // take the text out of it.
  json params = message.contains("params") ? std::move(message["params"]) : json::object();
  // A notification must not be answered, so its failure only goes to the log. Exceptions of other
  // types pass on to the caller.
  try {
    if (hasId) {
      Request(id, method, params);
    } else {
      Notification(method, params);
    }
  } catch (const ProtocolError& e) {
    if (hasId) {
      RespondError(id, e.code, e.message);
    } else {
      Log(method + ": " + e.message);
    }
  } catch (const json::exception& e) {
    if (hasId) {
      RespondError(id, kInvalidParams, e.what());
    } else {
      Log(method + ": " + e.what());
    }
  }
}

void Server::InputError(const std::string& what) { Log("input that is no message: " + what); }

// Each branch either writes one response and returns, or throws and leaves the error response to
// Handle. The order of the checks matters: initialize is tested first because it alone may come
// before initialized_ is set, and shutdown comes after the test of shutdown_, so a second one is
// refused.
void Server::Request(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) throw ProtocolError{kInvalidRequest, "initialize was already answered"};
    Respond(id, Initialize(params));
    return;
  }
  if (!initialized_) throw ProtocolError{kServerNotInitialized, "initialize comes first"};
  if (shutdown_) throw ProtocolError{kInvalidRequest, "the server is shutting down"};
  if (method == "shutdown") {
    shutdown_ = true;
    Respond(id, nullptr);
    return;
  }
  if (method == "textDocument/codeLens") {
    std::string uri;
    // Named throws when the document is not open, so the pointer is never null here.
    const OpenDocument* document = Named(params, uri);
    Respond(id, CodeLenses(uri, *document));
    return;
  }
  if (method == "textDocument/codeAction") {
    std::string uri;
    Named(params, uri);
    Respond(id, QuickFixes(uri, params));
    return;
  }
  if (method == "veltoma/report") {
    std::string uri;
    const OpenDocument* document = Named(params, uri);
    RespondRaw(id, document->measure.json);
    return;
  }
  if (method == "workspace/executeCommand") {
    if (StringAt(params, "command") != "veltoma.report") {
      throw ProtocolError{kInvalidParams, "no such command"};
    }
    if (!params.contains("arguments") || !params["arguments"].is_array() ||
        params["arguments"].empty()) {
      throw ProtocolError{kInvalidParams, "veltoma.report takes [{\"textDocument\": {\"uri\"}}]"};
    }
    std::string uri;
    const OpenDocument* document = Named(params["arguments"][0], uri);
    RespondRaw(id, document->measure.json);
    return;
  }
  throw ProtocolError{kMethodNotFound, "no method " + method};
}

void Server::Notification(const std::string& method, json& params) {
  // Tested before the state, so that exit works even without initialize or after shutdown.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;  // nothing but exit counts before and after
  if (method == "textDocument/didOpen") {
    DidOpen(params);
  } else if (method == "textDocument/didChange") {
    DidChange(params);
  } else if (method == "textDocument/didClose") {
    DidClose(params);
  } else if (method == "workspace/didChangeConfiguration") {
    if (params.is_object() && params.contains("settings")) {
      if (const json* section = VeltomaSection(params["settings"])) ApplySettings(*section);
    }
  }
  // initialized, didSave, $/cancelRequest, $/setTrace and the rest need nothing: each document
  // is measured as it changes, and every request is answered at once.
}

json Server::Initialize(const json& params) {
  // UTF-16 is the protocol's default and stays when the client names no known encoding. Otherwise
  // the client's order decides: ["utf-7", "utf-32", "utf-8"] skips the first name and gives Utf32,
  // since the break after a match ends the loop.
  unit_ = PositionUnit::Utf16;
  if (params.is_object() && params.contains("capabilities") && params["capabilities"].is_object()) {
    const json& caps = params["capabilities"];
    const json encodings = caps.value("/general/positionEncodings"_json_pointer, json::array());
    if (encodings.is_array()) {
      for (const json& name : encodings) {
        if (name == "utf-8") {
          unit_ = PositionUnit::Utf8;
        } else if (name == "utf-16") {
          unit_ = PositionUnit::Utf16;
        } else if (name == "utf-32") {
          unit_ = PositionUnit::Utf32;
        } else {
          continue;
        }
        break;
      }
    }
    const json refresh = caps.value("/workspace/codeLens/refreshSupport"_json_pointer, json(false));
    lensRefresh_ = refresh.is_boolean() && refresh.get<bool>();
  }
  initialized_ = true;
  if (params.is_object() && params.contains("initializationOptions")) {
    if (const json* section = VeltomaSection(params["initializationOptions"])) {
      // No document can be open yet, so RemeasureAll inside ApplySettings returns at once. A
      // refused value still sends its message, ahead of the response to initialize.
      ApplySettings(*section);
    }
  }
  // Change 2 asks for incremental edits, as DidChange applies them. positionEncoding must name the
  // unit chosen above, or client and server would count characters differently. resolveProvider is
  // false because CodeLenses fills in each lens completely.
  return {{"capabilities",
           {{"positionEncoding", UnitName(unit_)},
            {"textDocumentSync",
             {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
            {"codeLensProvider", {{"resolveProvider", false}}},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
            {"executeCommandProvider", {{"commands", {"veltoma.report"}}}}}},
          {"serverInfo", {{"name", "veltoma-lsp"}, {"version", VELTOMA_VERSION}}}};
}

// Tries the known keys one at a time, each on a copy of what has been accepted so far, so a bad
// value costs only itself: in {"style": true, "aozora": 1} aozora is refused with a message and
// style is not affected. Absent keys keep their value. CheckSettings sees each key together with
// the ones accepted before it.
void Server::ApplySettings(const json& section) {
  EditorSettings next = settings_;
  const auto tryChange = [&](const char* key, const std::function<bool(EditorSettings&)>& change,
                             const char* expected) {
    if (!section.contains(key)) return;
    EditorSettings candidate = next;
    std::string error;
    // A false return means a wrong JSON type, which expected describes. A value of the right type
    // is left to CheckSettings, and a non-empty error refuses it.
    if (!change(candidate)) {
      error = std::string("must be ") + expected;
    } else {
      CheckSettings(candidate, error);
    }
    if (error.empty()) {
      next = candidate;
    } else {
      ShowMessage(kMessageError,
                  std::string("veltoma.") + key + ": " + error + " (the previous value is kept)");
    }
  };
  tryChange(
      "formats",
      [&](EditorSettings& s) {
        const json& v = section["formats"];
        if (!v.is_array()) return false;
        std::vector<std::string> formats;
        for (const json& f : v) {
          if (!f.is_string()) return false;
          formats.push_back(f.get<std::string>());
        }
        s.formats = formats;
        return true;
      },
      "a list of FORMAT strings");
  const auto flag = [&](const char* key, bool EditorSettings::*member) {
    tryChange(
        key,
        [&](EditorSettings& s) {
          if (!section[key].is_boolean()) return false;
          s.*member = section[key].get<bool>();
          return true;
        },
        "true or false");
  };
  flag("style", &EditorSettings::style);
  flag("aozora", &EditorSettings::aozora);
  const auto limit = [&](const char* key, std::optional<std::string> EditorSettings::*member) {
    tryChange(
        key,
        [&](EditorSettings& s) {
          std::string value;
          // Null takes a limit back to unset, unlike a missing key, which leaves it as it was.
          if (section[key].is_null()) {
            (s.*member).reset();
            return true;
          }
          if (!LimitValue(section[key], value)) return false;
          s.*member = value;
          return true;
        },
        "a whole number");
  };
  tryChange(
      "checks",
      [&](EditorSettings& s) {
        const json& v = section["checks"];
        if (v.is_boolean()) {
          s.checks = v.get<bool>() ? "*" : "";
          return true;
        }
        if (!v.is_array()) return false;
        // The rules are joined into one string, the comma going in only once list holds something:
        // ["a", "b"] gives "a,b". One entry that is no string refuses the whole list.
        std::string list;
        for (const json& rule : v) {
          if (!rule.is_string()) return false;
          list += (list.empty() ? "" : ",") + rule.get<std::string>();
        }
        s.checks = list;
        return true;
      },
      "true, false or a list of rules");
  limit("maxDigits", &EditorSettings::maxDigits);
  limit("maxSameEndings", &EditorSettings::maxSameEndings);
  limit("endingLength", &EditorSettings::endingLength);
  limit("maxSentence", &EditorSettings::maxSentence);
  limit("maxCommas", &EditorSettings::maxCommas);
  limit("maxKanjiRun", &EditorSettings::maxKanjiRun);
  // Assigned once, after all keys, so the open documents are measured again a single time and not
  // once per key.
  settings_ = next;
  RemeasureAll();
}

void Server::DidOpen(json& params) {
  const json& item = ObjectAt(params, "textDocument");
  const std::string uri = StringAt(item, "uri");
  StringAt(item, "text");  // a string: its text is taken over rather than copied
  OpenDocument document;
  document.text = std::move(params["textDocument"]["text"].get_ref<std::string&>());
  if (item.contains("version") && item["version"].is_number_integer()) {
    document.version = item["version"].get<std::int64_t>();
  }
  // A second didOpen for the same URI replaces the document. The reference stays valid because
  // std::map does not move its elements.
  OpenDocument& open = documents_[uri] = std::move(document);
  Remeasure(uri, open);
  RefreshLenses();
  malloc_trim(0);  // the message's copies of a large text go back to the system
}

void Server::DidChange(const json& params) {
  const json& item = ObjectAt(params, "textDocument");
  const std::string& uri = StringAt(item, "uri");
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw ProtocolError{kInvalidParams, "no open document " + uri};
  if (!params.contains("contentChanges") || !params["contentChanges"].is_array()) {
    throw ProtocolError{kInvalidParams, "\"contentChanges\" must be a list"};
  }
  // The edits go to a copy, which replaces the text only when every one of them fits.
  std::string text = found->second.text;
  // Each change is read against the text the one before it left: in "abc", deleting characters 0
  // to 1 gives "bc", and a following change at character 0 then stands before the b. A change
  // without a range replaces the whole text.
  for (const json& change : params["contentChanges"]) {
    const std::string& replacement = StringAt(change, "text");
    if (!change.contains("range")) {
      text = replacement;
      continue;
    }
    const json& range = ObjectAt(change, "range");
    std::size_t start = 0;
    std::size_t end = 0;
    // Positions count in unit_, while start and end are offsets into text. A reversed range is
    // refused like one outside the text, and the throw leaves the stored text, version and measure
    // untouched.
    if (!OffsetOf(text, PositionAt(range, "start"), unit_, start) ||
        !OffsetOf(text, PositionAt(range, "end"), unit_, end) || end < start) {
      throw ProtocolError{kInvalidParams, "a change whose range lies outside " + uri +
                                              " (the document is left as it was)"};
    }
    ReplaceRange(text, start, end, replacement);
  }
  OpenDocument& document = found->second;
  document.text = std::move(text);
  if (item.contains("version") && item["version"].is_number_integer()) {
    document.version = item["version"].get<std::int64_t>();
  }
  Remeasure(uri, document);
  RefreshLenses();
  malloc_trim(0);  // the old text and measure go back to the system, not only to the heap
}

void Server::DidClose(const json& params) {
  const std::string& uri = StringAt(ObjectAt(params, "textDocument"), "uri");
  // uri refers into params and not into the map, so it can still be used after the erase.
  if (documents_.erase(uri) == 0) throw ProtocolError{kInvalidParams, "no open document " + uri};
  // The empty list makes the client drop the document's diagnostics, which would otherwise stay on
  // view.
  Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  malloc_trim(0);  // the document's memory goes back to the system
}

// Callers change the text or the settings first, then call this to bring measure, hasNul and the
// client's diagnostics into line. Publish gets the text as sent, not the copy, since the client's
// positions refer to that.
void Server::Remeasure(const std::string& uri, OpenDocument& document) {
  // A text with CRs is measured from a copy with each lone CR made LF; any other as it is.
  if (document.text.find('\r') != std::string::npos) {
    document.measure = MeasureUtf8Text(AnalysisText(document.text), settings_, FileOf(uri));
  } else {
    document.measure = MeasureUtf8Text(document.text, settings_, FileOf(uri));
  }
  // Set only when measuring failed as well, so a NUL in a text that was measured raises no
  // diagnostic here.
  document.hasNul = !document.measure.measured && document.text.find('\0') != std::string::npos;
  Publish(uri, document);
}

void Server::RemeasureAll() {
  if (documents_.empty()) return;  // nothing to refresh, as before initialize is answered
  for (auto& [uri, document] : documents_) Remeasure(uri, document);
  RefreshLenses();
}

// Sends one of three lists: a single error at the first NUL, the diagnostics of the measure's
// places, or an empty list, which clears what was shown before. The version tells the client which
// text the ranges belong to.
void Server::Publish(const std::string& uri, const OpenDocument& document) {
  json diagnostics = json::array();
  if (document.hasNul) {
    const std::size_t at = document.text.find('\0');
    const Position start = PositionOf(document.text, at, unit_);
    // U+0000 takes one unit in UTF-8, UTF-16 and UTF-32 alike, so character + 1 ends the range
    // right after it whatever unit_ is.
    diagnostics.push_back({{"range", RangeJson(start, {start.line, start.character + 1})},
                           {"severity", kSeverityError},
                           {"source", "veltoma"},
                           {"code", "nul"},
                           {"message", "NUL文字（U+0000）があるため測れません"}});
  } else if (!document.measure.places.empty()) {
    // Written out rather than built as a document: a large text has thousands of places, and
    // the message is on the way of every keystroke.
    write_(
        "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{"
        "\"uri\":" +
        Dump(uri) + ",\"version\":" + std::to_string(document.version) + ",\"diagnostics\":" +
        DiagnosticsJson(DiagnosticsOf(document.measure), document.text, unit_) + "}}");
    return;
  }
  json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
  params["version"] = document.version;
  Notify("textDocument/publishDiagnostics", params);
}

// Only a client that announced support gets the request. The counter gives each request its own
// id, "veltoma-1", then "veltoma-2"; Handle drops the answers, so the ids are not kept.
void Server::RefreshLenses() {
  if (!lensRefresh_) return;
  write_(Dump({{"jsonrpc", "2.0"},
               {"id", "veltoma-" + std::to_string(nextRequest_++)},
               {"method", "workspace/codeLens/refresh"}}));
}

// Builds the fixes from the diagnostics the client sends back, without looking at the text, so the
// ranges are only as current as those diagnostics. A missing context or list gives an empty
// answer, not an error.
json Server::QuickFixes(const std::string& uri, const json& params) {
  json actions = json::array();
  if (!params.contains("context") || !params["context"].is_object()) return actions;
  const json& context = params["context"];
  if (!context.contains("diagnostics") || !context["diagnostics"].is_array()) return actions;
  for (const json& d : context["diagnostics"]) {
    // Diagnostics of other sources are skipped, but one of veltoma's with a malformed range makes
    // ObjectAt or PositionAt throw, which fails the whole request.
    if (!d.is_object() || d.value("source", json()) != "veltoma" || !d.contains("code") ||
        !d["code"].is_string() || !d.contains("range")) {
      continue;
    }
    const std::string& code = d["code"].get_ref<const std::string&>();
    const json& range = ObjectAt(d, "range");
    const json start = PositionJson(PositionAt(range, "start"));
    const json end = PositionJson(PositionAt(range, "end"));
    // The one plain fix of each rule that has one: what to write, and where.
    json edit;
    std::string title;
    if (code == "indent") {
      // Equal start and end make an empty range: the text is inserted and nothing is replaced.
      edit = {{"range", {{"start", start}, {"end", start}}}, {"newText", "　"}};
      title = "段落の頭に全角空白を入れる";
    } else if (code == "punct-before-close") {
      edit = {{"range", {{"start", start}, {"end", end}}}, {"newText", ""}};
      title = "閉じ括弧の前の句読点を取る";
    } else if (code == "space-after-mark") {
      edit = {{"range", {{"start", end}, {"end", end}}}, {"newText", "　"}};
      title = "感嘆符・疑問符の後に全角空白を入れる";
    } else if (code == "odd-ellipsis" || code == "odd-dash") {
      const bool ellipsis = code == "odd-ellipsis";
      // One mark is added behind the range, so a run of three becomes four.
      edit = {{"range", {{"start", end}, {"end", end}}}, {"newText", ellipsis ? "…" : "―"}};
      title = ellipsis ? "三点リーダーを一つ足す" : "ダッシュを一つ足す";
    } else {
      continue;
    }
    actions.push_back({{"title", title},
                       {"kind", "quickfix"},
                       {"diagnostics", json::array({d})},
                       {"isPreferred", true},
                       {"edit", {{"changes", {{uri, json::array({edit})}}}}}});
  }
  return actions;
}

json Server::CodeLenses(const std::string& uri, const OpenDocument& document) {
  json lenses = json::array();
  if (!document.measure.measured) return lenses;
  const MeasuredText& m = document.measure;
  std::vector<std::string> titles{Grouped(m.total) + "字・原稿用紙" + Grouped(m.sheets) + "枚（" +
                                  Grouped(m.manuscriptLines) + "行）"};
  for (const FormatPages& f : m.formats) {
    if (f.preset) continue;  // the count shows the manuscript sheets already
    titles.push_back(Grouped(f.cells) + "字×" + Grouped(f.lines) + "行: " + Grouped(f.pages) +
                     "ページ");
  }
  for (const std::string& title : titles) {
    // Every lens sits at the very start of the text. The arguments have the shape that Request
    // demands of workspace/executeCommand, so running the command leads back to this document's
    // report.
    lenses.push_back({{"range", RangeJson({0, 0}, {0, 0})},
                      {"command",
                       {{"title", title},
                        {"command", "veltoma.report"},
                        {"arguments", json::array({{{"textDocument", {{"uri", uri}}}}})}}}});
  }
  return lenses;
}

// Fills uri before the lookup and throws ProtocolError when no such document is open, so it never
// returns nullptr. The pointer is good until the entry is erased from documents_.
OpenDocument* Server::Named(const json& params, std::string& uri) {
  uri = StringAt(ObjectAt(params, "textDocument"), "uri");
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw ProtocolError{kInvalidParams, "no open document " + uri};
  return &found->second;
}

void Server::Respond(const json& id, const json& result) {
  write_(Dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}));
}

// resultJson must be one complete JSON value, as it is pasted in unchecked. The id still goes
// through Dump, so a number stays bare and a string is quoted and escaped.
void Server::RespondRaw(const json& id, const std::string& resultJson) {
  write_("{\"jsonrpc\":\"2.0\",\"id\":" + Dump(id) + ",\"result\":" + resultJson + "}");
}

void Server::RespondError(const json& id, int code, const std::string& message) {
  write_(Dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

void Server::Notify(const std::string& method, const json& params) {
  write_(Dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
}

void Server::Log(const std::string& message) {
  Notify("window/logMessage", {{"type", kMessageError}, {"message", "veltoma-lsp: " + message}});
}

void Server::ShowMessage(int type, const std::string& message) {
  Notify("window/showMessage", {{"type", type}, {"message", message}});
}
