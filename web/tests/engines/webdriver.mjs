// A small client of W3C WebDriver (the classic HTTP protocol), as much as the browser tests need of it:
// a session, navigation, scripts (a promise's answer awaited), elements, pointer and key actions, window
// size. Every command has a time-out of its own, so a hung browser fails the test instead of stalling it.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {}

export class WebDriverSession {
  /** Opens a session on the driver at `url` with `capabilities`; `timeoutMs` bounds each command. */
  static async create(url, capabilities, { timeoutMs = 60000 } = {}) {
    const answer = await send(url, 'POST', '/session', { capabilities }, timeoutMs);
    return new WebDriverSession(url, answer.sessionId, answer.capabilities, timeoutMs);
  }

  constructor(url, id, capabilities, timeoutMs) {
    this.base = `${url}/session/${id}`;
    this.capabilities = capabilities;
    this.timeoutMs = timeoutMs;
  }

  command(method, path, body) {
    return send(this.base, method, path, body, this.timeoutMs);
  }

  navigate(url) { return this.command('POST', '/url', { url }); }
  currentUrl() { return this.command('GET', '/url'); }
  refresh() { return this.command('POST', '/refresh', {}); }

  /** Runs `fn(...args)` in the page (a function or its source); answers its result, a promise's awaited. */
  execute(fn, ...args) {
    const script = `return (${fn}).apply(null, arguments);`;
    return this.command('POST', '/execute/sync', { script, args });
  }

  async find(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return found[ELEMENT];
  }
  click(element) { return this.command('POST', `/element/${element}/click`, {}); }
  clear(element) { return this.command('POST', `/element/${element}/clear`, {}); }
  sendKeys(element, text) { return this.command('POST', `/element/${element}/value`, { text }); }

  /** Performs W3C actions (`sources`: input sources with their actions), then lets go of everything. */
  async actions(sources) {
    await this.command('POST', '/actions', { actions: sources });
    await this.command('DELETE', '/actions');
  }

  setWindowRect(rect) { return this.command('POST', '/window/rect', rect); }
  async screenshot() { return Buffer.from(await this.command('GET', '/screenshot'), 'base64'); }
  close() { return send(this.base, 'DELETE', '', undefined, this.timeoutMs); }
}

async function send(base, method, path, body, timeoutMs) {
  const signal = AbortSignal.timeout(timeoutMs);
  let answer;
  try {
    answer = await fetch(`${base}${path}`, {
      method, signal,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch (e) {
    const why = e.name === 'TimeoutError' ? `no answer within ${timeoutMs} ms` : e.message;
    throw new WebDriverError(`WebDriver ${method} ${path || '/'}: ${why}`);
  }
  const text = await answer.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new WebDriverError(`WebDriver ${method} ${path || '/'}: status ${answer.status}, not JSON: ${text.slice(0, 200)}`);
  }
  if (!answer.ok || parsed.value?.error) {
    const { error, message } = parsed.value ?? {};
    throw new WebDriverError(`WebDriver ${method} ${path || '/'}: ${error ?? answer.status}: ${message ?? text.slice(0, 200)}`);
  }
  return parsed.value;
}
