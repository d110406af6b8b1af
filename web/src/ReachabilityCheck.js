// Asks whether a web address answers with one of a set of statuses, past every cache, within a time limit
// of its own: an address that never answers is unreachable.
export class ReachabilityCheck {
  // As the app's check: a site that never answers costs seconds, not the upload's half minute.
  static TIME_LIMIT_MS = 8_000;

  constructor(url, statuses, timeLimitMs = ReachabilityCheck.TIME_LIMIT_MS) {
    this.url = url;
    this.statuses = statuses;
    this.timeLimitMs = timeLimitMs;
    this.aborter = new AbortController();
  }

  /**
   * Resolves { reachable, reason }: reachable when the address answered with an accepted status; the reason
   * is '' (the browser does not say why a request failed).
   */
  async start() {
    const timer = setTimeout(() => this.aborter.abort(), this.timeLimitMs);
    try {
      const answer = await fetch(this.url, { cache: 'no-store', redirect: 'manual', signal: this.aborter.signal });
      return { reachable: this.statuses.includes(answer.status), reason: '' };
    } catch {
      return { reachable: false, reason: '' };
    } finally {
      clearTimeout(timer);
    }
  }

  /** Stops the check; it then answers unreachable. */
  cancel() {
    this.aborter.abort();
  }
}
