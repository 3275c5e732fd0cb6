# Shared by the demo scripts and the windowed end-to-end walk: the reference server with the demo
# store on loopback, and a program folder whose profile.ini points at it. Source it, then:
#   demo_start_server BUILD_DIR WORK   starts lumora-server (data in WORK/data, with the extra
#                                      options of DEMO_SERVER_ARGS); sets demo_port, demo_tls,
#                                      demo_ca and demo_server_pid
#   demo_profile_ini FILE              writes a profile.ini for the started server
#   demo_stop_server                   stops it (also run on exit by the scripts' traps)

demo_server_pid=""

demo_start_server() {
  local dir="$1" work="$2"
  # shellcheck disable=SC2086 # the extra options are words
  "$dir/server/lumora-server" --data "$work/data" --seed demo/store ${DEMO_SERVER_ARGS:-} > "$work/server.out" 2>&1 &
  demo_server_pid=$!
  for _ in $(seq 100); do grep -q '^ca ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  demo_port=$(awk '$1=="port"{print $2}' "$work/server.out")
  demo_tls=$(awk '$1=="tls-port"{print $2}' "$work/server.out")
  demo_ca=$(awk '$1=="ca"{print $2}' "$work/server.out")
  if [ -z "$demo_port" ] || [ -z "$demo_tls" ]; then
    cat "$work/server.out"
    echo "demo: the reference server did not start" >&2
    return 1
  fi
  case "$demo_ca" in /*) ;; *) demo_ca="$work/data/ca.pem" ;; esac
}

demo_stop_server() {
  if [ -n "$demo_server_pid" ]; then
    kill "$demo_server_pid" 2>/dev/null || true
    wait "$demo_server_pid" 2>/dev/null || true
    demo_server_pid=""
  fi
}

demo_profile_ini() {
  cat > "$1" <<INI
[Profile]
User=demolab
Server=127.0.0.1
StdPort=$demo_port
SSLPort=$demo_tls
CaFile=$demo_ca
CheckForUpdates=0
[Debug]
DoLog=1
[Gateway]
LiveUrl=https://127.0.0.1:$demo_tls/gateway/transact.dll
CaFile=$demo_ca
[WebService]
Host=127.0.0.1:$demo_port
INI
}
