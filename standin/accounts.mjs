// Records kept per account in one section of the saved state: account id -> Map(record id ->
// record), saved whole after every change. The stores of the service's data build on it.
import { StateFile } from './statefile.mjs';

export class AccountRecords {
  /**
   * `section` names the saved state's section; `revive(record)` answers the stored form of a saved
   * record, or null to drop it.
   */
  constructor(section, { state = null, revive = (record) => record } = {}) {
    this.section = section;
    this.state = state ?? new StateFile(null);
    this.byAccount = new Map();
    const saved = this.state.get(section);
    if (saved === null || typeof saved !== 'object' || Array.isArray(saved)) return;
    for (const [account, list] of Object.entries(saved)) {
      if (!Array.isArray(list)) continue;
      const records = new Map();
      for (const record of list) {
        const kept = revive(record);
        if (kept) records.set(kept.id, kept);
      }
      if (records.size) this.byAccount.set(account, records);
    }
  }

  /** The account's map, made when it has none. */
  records(account) {
    let records = this.byAccount.get(account);
    if (!records) this.byAccount.set(account, (records = new Map()));
    return records;
  }

  /** Adds records in the stored form, replacing those whose id the account already has. */
  seedWith(account, list, stored) {
    const records = this.records(account);
    for (const record of list) records.set(record.id, stored(record));
    this.save();
  }

  /** Forgets every record of an account (the account was deleted). */
  dropAccount(account) {
    if (this.byAccount.delete(account)) this.save();
  }

  clear() {
    this.byAccount.clear();
    this.save();
  }

  save() {
    this.state.set(this.section, Object.fromEntries([...this.byAccount].map(([account, records]) => [account, [...records.values()]])));
  }
}
