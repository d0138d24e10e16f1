// Times as the page shows them: the browser's local time, which runs in this process's zone.
"use strict";

const two = (n) => String(n).padStart(2, "0");

/** "13.12.2026" */
function day(text) {
  const t = new Date(text);
  return `${two(t.getDate())}.${two(t.getMonth() + 1)}.${t.getFullYear()}`;
}

/** "13.12.2026 08:20:11" */
function dayAndTime(text) {
  const t = new Date(text);
  return `${day(text)} ${two(t.getHours())}:${two(t.getMinutes())}:${two(t.getSeconds())}`;
}

module.exports = { day, dayAndTime };
