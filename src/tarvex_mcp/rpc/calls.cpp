// `tools/call` and `resources/read`: their parameters, then the tool or the resource.
#include <algorithm>
#include <new>
#include <span>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/resources.hpp"
#include "tarvex_mcp/rpc/serve.hpp"
#include "tarvex_mcp/tools/outline.hpp"
#include "tarvex_mcp/tools/registry.hpp"
#include "vlog_linter/rule_docs.hpp"

namespace tarvex_mcp::rpc {
namespace {

RpcError invalid_params(std::string message) { return {.code = -32602, .message = std::move(message)}; }

json::Json text_result(std::string_view uri, std::string_view mime_type, std::string text) {
  return {{"contents", {{{"uri", uri}, {"mimeType", mime_type}, {"text", std::move(text)}}}}};
}

// The tool that answers a resource of the project, and its one argument.
struct ResourceCall {
  std::string_view tool;
  std::optional<std::pair<std::string_view, std::string>> argument;
};

ResourceCall call_of(resources::Resource resource) {
  if (auto* file = std::get_if<resources::File>(&resource)) return {"outline", {{"file", std::move(file->path)}}};
  return {"hierarchy", std::nullopt};
}

// A tool's answer over the files a filelist named, and after it the entries of the filelist that were left out, so
// that an answer of no findings or no declaration is not taken for the whole design's.
tools::Answer with_left_out(tools::Answer answer, std::span<const std::string> left_out) {
  if (left_out.empty()) return answer;
  if (!answer.text.empty() && !answer.text.ends_with('\n')) answer.text += '\n';
  for (const std::string& entry : left_out.first(std::min(left_out.size(), project::files::MaxLeftOutNamed))) {
    answer.text += fmt::format("left out: {}\n", entry);
  }
  if (left_out.size() > project::files::MaxLeftOutNamed) {
    answer.text += fmt::format("left out: {} more entries of the filelist, named in the server's log\n",
                               left_out.size() - project::files::MaxLeftOutNamed);
  }
  return answer;
}

// A unit's outline, as the tool gives it, but a name that several units share is narrowed by a file's resource.
base::Result<std::string> unit_outline(project::Project& project, std::string_view name) {
  tools::Answer answer = tools::outline::unit(project, base::trim(name), tools::outline::Narrowing::FileResource);
  if (answer.error) return base::fail(std::move(answer.text));
  return std::move(answer.text);
}

}  // namespace

json::Json tool_result(const tools::Answer& answer) {
  return {{"content", {{{"type", "text"}, {"text", answer.text}}}}, {"isError", answer.error}};
}

base::Result<json::Json, RpcError> Server::call_tool(const json::Json* params) {
  if (params == nullptr || !params->is_object())
    return base::fail(invalid_params("tools/call params must be an object"));
  const json::Json* name = json::member(*params, "name");
  if (name == nullptr || !name->is_string()) {
    return base::fail(invalid_params("tools/call params need a string `name`"));
  }
  const std::string& tool_name = name->get_ref<const std::string&>();
  const tools::Tool* tool = tools::lookup(tool_name, options_.read_only);
  if (tool == nullptr) {
    return base::fail(invalid_params(
        options_.read_only ? fmt::format("unknown tool: {} (the server runs --read-only)", base::echoed(tool_name))
                           : fmt::format("unknown tool: {}", base::echoed(tool_name))));
  }
  const json::Json* given = json::member(*params, "arguments");
  const json::Json empty = json::Json::object();
  if (given != nullptr && !given->is_null() && !given->is_object()) {
    return base::fail(invalid_params("tools/call `arguments` must be an object"));
  }
  const json::Json& arguments = given == nullptr || given->is_null() ? empty : *given;
  const base::Result<const json::Json*> valid = tools::validate(*tool, arguments);
  if (!valid) return tool_result({.error = true, .text = valid.error()});
  return tool_result(run(*tool, arguments));
}

base::Result<std::string> Server::run_for_resource(project::Project& project, std::string_view tool_name,
                                                   std::optional<std::pair<std::string_view, std::string>> argument) {
  const tools::Tool* tool = tools::lookup(tool_name, false);
  if (tool == nullptr) return base::fail(fmt::format("no tool `{}`", tool_name));
  json::Json arguments = json::Json::object();
  if (argument) arguments[std::string(argument->first)] = std::move(argument->second);
  TRY(tools::validate(*tool, arguments));
  tools::Answer answer = tool->handler(project, arguments);
  if (answer.error) return base::fail(std::move(answer.text));
  return std::move(answer.text);
}

tools::Answer Server::run(const tools::Tool& tool, const json::Json& arguments) {
  try {
    project::Project& loaded = project(tool.walk);
    if (const std::optional<std::string>& problem = loaded.files.filelist_problem)
      return {.error = true, .text = *problem};
    // The handler may look at the disk again, and the entries are those of its look.
    tools::Answer answer = tool.handler(loaded, arguments);
    return with_left_out(std::move(answer), loaded.files.left_out);
  } catch (const std::bad_alloc&) {
    // The project may have been half brought up to date; the next call loads it afresh.
    project_.reset();
    return {.error = true, .text = fmt::format("the server ran out of memory running `{}`.", tool.name)};
  }
}

base::Result<json::Json, RpcError> Server::read_resource(const json::Json* params) {
  const json::Json* uri_member = params == nullptr ? nullptr : json::member(*params, "uri");
  if (uri_member == nullptr || !uri_member->is_string()) {
    return base::fail(invalid_params("resources/read params need a string `uri`"));
  }
  const std::string& uri = uri_member->get_ref<const std::string&>();
  std::optional<resources::Resource> resource = resources::parse(uri);
  if (!resource) return base::fail(RpcError{-32002, fmt::format("resource not found: {}", base::echoed(uri))});
  if (std::holds_alternative<resources::Rules>(*resource)) {
    return text_result(uri, "text/markdown", vlog_linter::rules_markdown());
  }
  project::Project& loaded = project(std::holds_alternative<resources::Overview>(*resource));
  const resources::Unit* unit = std::get_if<resources::Unit>(&*resource);
  base::Result<std::string> text;
  if (const std::optional<std::string>& problem = loaded.files.filelist_problem) {
    text = base::fail(*problem);
  } else if (unit != nullptr) {
    text = unit_outline(loaded, unit->name);
  } else {
    const ResourceCall call = call_of(std::move(*resource));
    text = run_for_resource(loaded, call.tool, call.argument);
  }
  if (!text) {
    return base::fail(RpcError{-32002, fmt::format("resource not found: {} ({})", base::echoed(uri), text.error())});
  }
  return text_result(uri, "text/plain", std::move(*text));
}

}  // namespace tarvex_mcp::rpc
