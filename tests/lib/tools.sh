# What the end-to-end scripts do when a program they need is missing:
# sourced, not run (tests/lib/e2e.sh sources it too).
#
#   require_tools TOOL...  ends the script when any TOOL is missing: where
#                          tools are required it fails (exit 1), elsewhere it
#                          skips (exit 77); either way it names what is missing
#   have_tool TOOL WHAT    for a case that needs TOOL: true when it is there;
#                          when it is missing, fails where tools are required,
#                          else prints "note: TOOL missing, WHAT skipped" and
#                          is false
#
# Tools are required in CI (CI=true) and when WEFT_REQUIRE_TOOLS=1, which
# scripts/test.sh sets: there a missing tool is a failure, never a skip. The
# GoogleTest tests follow the same rule (tests/support/required_tool.h).

tools_required() { [ "${CI:-}" = true ] || [ "${WEFT_REQUIRE_TOOLS:-}" = 1 ]; }

require_tools() {
  local tool missing=()
  for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if tools_required; then
    echo "FAIL: missing ${missing[*]} (scripts/deps.sh installs them)"
    exit 1
  fi
  echo "SKIP: missing ${missing[*]} (scripts/deps.sh installs them)"
  exit 77
}

have_tool() {
  command -v "$1" >/dev/null && return 0
  if tools_required; then
    echo "FAIL: $1 missing for $2 (scripts/deps.sh installs it)"
    exit 1
  fi
  echo "note: $1 missing, $2 skipped"
  return 1
}
