// Asks whether a web address answers with one of a set of statuses, past every cache.
export class ReachabilityCheck {
  constructor(url, statuses) {
    this.url = url;
    this.statuses = statuses;
  }

  /** Resolves true when the address answered with an accepted status, false for any other outcome. */
  async start() {
    try {
      const answer = await fetch(this.url, { cache: 'no-store', redirect: 'manual' });
      return this.statuses.includes(answer.status);
    } catch {
      return false;
    }
  }
}
