#!/usr/bin/env bash
# Fills the {{...}} fields of deploy/nginx/tackshare.conf and prints the result.
#   deploy/render-nginx-conf.sh INSTANCES="10.0.0.11:8377 10.0.0.12:8377" HTTPS_LISTEN=443 HTTP_LISTEN=80 \
#     SERVER_NAME=share.example.org CERTIFICATE=/etc/ssl/share.pem CERTIFICATE_KEY=/etc/ssl/private/share.key \
#     STORAGE=/srv/tackshare PLAY=/srv/tackshare-play MAX_BODY=21m > /etc/nginx/conf.d/tackshare.conf
set -euo pipefail
template="$(dirname "${BASH_SOURCE[0]}")/nginx/tackshare.conf"
conf=$(cat "$template")
for pair in "$@"; do
  key=${pair%%=*}
  value=${pair#*=}
  [[ $key =~ ^[A-Z_]+$ && $pair == *=* ]] || { echo "render-nginx-conf: not KEY=VALUE: $pair" >&2; exit 2; }
  if [[ $key == INSTANCES ]]; then
    lines=""
    for address in $value; do
      lines+="server $address max_fails=2 fail_timeout=5s;"$'\n    '
    done
    value=${lines%$'\n    '}
  fi
  conf=${conf//"{{$key}}"/$value}
done
if [[ $conf =~ \{\{([A-Z_]+)\}\} ]]; then
  echo "render-nginx-conf: no value for ${BASH_REMATCH[1]}" >&2
  exit 2
fi
printf '%s\n' "$conf"
