-- Main database. Types are written as tokens that ./generate turns into each engine's own.
-- Money is double precision on every engine, so a value comes back unchanged through a double.

create table t_fkb (
  iid integer primary key autoincrement,
  tjkh TEXT not null,
  kbh TEXT,
  xm TEXT,
  sfzh TEXT,
  lxdh TEXT,
  xb TEXT,
  nl TEXT,
  bkrq TEXT,
  dwmc TEXT,
  bzsm TEXT,
  lb TEXT,
  zczje REAL not null default 0,
  zxhje REAL not null default 0,
  ye REAL not null default 0
);
create unique index ux_t_fkb_tjkh on t_fkb (tjkh);
create index ix_t_fkb_kbh on t_fkb (kbh);

create table t_kwhb (
  iid integer primary key autoincrement,
  tjkh TEXT,
  kbh TEXT
);
create index ix_t_kwhb_tjkh on t_kwhb (tjkh);
create index ix_t_kwhb_kbh on t_kwhb (kbh);

create table t_czb (
  iid integer primary key autoincrement,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  lxdh TEXT,
  czrq TEXT,
  kyye REAL,
  czje REAL,
  kxye REAL,
  czy TEXT,
  bzsm TEXT
);
create index ix_t_czb_czrq on t_czb (czrq);
create index ix_t_czb_tjkh on t_czb (tjkh);

create table t_xhhzb (
  iid integer primary key autoincrement,
  djh TEXT not null,
  drq TEXT,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  xb TEXT,
  nl TEXT,
  lxdh TEXT,
  dwmc TEXT,
  ysxm TEXT,
  bzsm TEXT,
  zje REAL,
  jyje REAL,
  kzkkje REAL,
  kxje REAL,
  xjje REAL,
  zlje REAL,
  czy TEXT
);
create unique index ux_t_xhhzb_djh on t_xhhzb (djh);
create index ix_t_xhhzb_drq on t_xhhzb (drq);
create index ix_t_xhhzb_tjkh on t_xhhzb (tjkh);

create table t_xhmxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  lxdh TEXT,
  xb TEXT,
  nl TEXT,
  dwmc TEXT,
  ysxm TEXT,
  xmmc TEXT,
  sl REAL,
  dj REAL,
  je REAL,
  czy TEXT,
  zdjh TEXT
);
create index ix_t_xhmxb_djh on t_xhmxb (djh);
create index ix_t_xhmxb_drq on t_xhmxb (drq);

create table t_jcxmb (
  iid integer primary key autoincrement,
  tjmc TEXT,
  pyzjh TEXT,
  je REAL,
  lb TEXT,
  bzsm TEXT,
  sfxz INTEGER
);
create index ix_t_jcxmb_tjmc on t_jcxmb (tjmc);
create index ix_t_jcxmb_pyzjh on t_jcxmb (pyzjh);

create table t_tchzb (
  iid integer primary key autoincrement,
  tcmc TEXT,
  tcje REAL,
  bzsm TEXT
);
create index ix_t_tchzb_tcmc on t_tchzb (tcmc);

create table t_tcmxb (
  iid integer primary key autoincrement,
  tcmc TEXT,
  xmmc TEXT,
  dj REAL
);
create index ix_t_tcmxb_tcmc on t_tcmxb (tcmc);

create table jf_ygb (
  iid integer primary key autoincrement,
  ygxm TEXT,
  pyzjh TEXT,
  lxdh TEXT,
  bzsm TEXT
);
create index ix_jf_ygb_ygxm on jf_ygb (ygxm);

-- pd holds a password hash (libsodium's crypto_pwhash_str is at most 128 bytes).
create table userk (
  dm TEXT not null primary key,
  loginuser TEXT,
  pd TEXT,
  grant1 TEXT,
  userid TEXT,
  yfjejx REAL
);

create table yhqxb (
  iid integer primary key autoincrement,
  loginuser TEXT,
  funcename TEXT,
  funccname TEXT
);
create index ix_yhqxb_loginuser on yhqxb (loginuser);

create table fcd (
  iid integer primary key autoincrement,
  ownerename TEXT,
  ownercname TEXT
);

create table scd (
  iid integer primary key autoincrement,
  ownerename TEXT,
  funcename TEXT,
  funccname TEXT
);
create index ix_scd_ownerename on scd (ownerename);

create table s_sfhzb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  lxdh TEXT,
  zdj REAL,
  zyhje REAL,
  zyhhje REAL,
  zysfje REAL,
  zwsfje REAL,
  skr TEXT,
  kpr TEXT,
  bzsm TEXT,
  sfrq TEXT,
  sfxz INTEGER,
  djlx TEXT,
  zdjh TEXT
);
create index ix_s_sfhzb_djh on s_sfhzb (djh);
create index ix_s_sfhzb_drq on s_sfhzb (drq);

create table s_sfmxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  lxdh TEXT,
  xmmc TEXT,
  dj REAL,
  yhje REAL,
  yhhje REAL,
  ysfje REAL,
  wsfje REAL,
  skr TEXT,
  kpr TEXT,
  bzsm TEXT,
  sfrq TEXT,
  sfxz INTEGER,
  zdjh TEXT
);
create index ix_s_sfmxb_djh on s_sfmxb (djh);

create table s_fzb (
  iid integer primary key autoincrement,
  bz TEXT,
  nr TEXT
);
create index ix_s_fzb_bz on s_fzb (bz);

create table s_bjsfxmb (
  iid integer primary key autoincrement,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xmmc TEXT,
  dj REAL
);
create index ix_s_bjsfxmb_class on s_bjsfxmb (xxmc, njmc, bjmc);

create table x_hkb (
  iid integer primary key autoincrement,
  zddh TEXT not null,
  sgdh TEXT,
  qkdh TEXT,
  zy TEXT,
  hkje REAL,
  djrq TEXT,
  czy TEXT,
  lxdh TEXT,
  xsxm TEXT,
  xsbh TEXT,
  bz TEXT,
  skr TEXT
);
create unique index ux_x_hkb_zddh on x_hkb (zddh);
create index ix_x_hkb_qkdh on x_hkb (qkdh);

-- Every repayment number ever given, kept after a reversal so that no number is given twice.
create table x_hkdh (
  iid integer primary key autoincrement,
  zddh TEXT not null
);
create unique index ux_x_hkdh_zddh on x_hkdh (zddh);

-- What each stored repayment paid on each line, so that its reversal gives back exactly that.
create table x_hkmx (
  iid integer primary key autoincrement,
  zddh TEXT not null,
  mxid integer not null,
  je REAL
);
create index ix_x_hkmx_zddh on x_hkmx (zddh);

create table x_zyb (
  iid integer primary key autoincrement,
  zymc TEXT
);
create index ix_x_zyb_zymc on x_zyb (zymc);

-- Tables that only the system initialisation empties.
create table t_gsb (
  iid integer primary key autoincrement,
  mc TEXT,
  bzsm TEXT
);

create table t_jgsb (
  iid integer primary key autoincrement,
  mc TEXT,
  bzsm TEXT
);

create table jf_xhgmb (
  iid integer primary key autoincrement,
  djh TEXT,
  xmmc TEXT,
  je REAL
);

create table x_tkb (
  iid integer primary key autoincrement,
  djh TEXT,
  tkje REAL,
  tkrq TEXT
);

create table s_xsb (
  iid integer primary key autoincrement,
  xsbh TEXT,
  xsxm TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  lxdh TEXT
);

-- The number of the last upgrade step (schema/upgrade/<engine>/NNN-*.sql) this database has
-- had. A database made from this file is current: when a step is added, this file gets its
-- change too and the number here goes up with it.
create table schema_version (
  version integer not null
);
insert into schema_version (version) values (3);

-- Substring search of the card and item pickers: FTS5 trigram tables over the searched
-- columns, kept in step with their tables by triggers. A search narrows the rows through
-- the index and then applies its own LIKE conditions, so the result is the plain query's.
create virtual table t_fkb_search using fts5(tjkh, kbh, xm, lxdh, content='t_fkb', content_rowid='iid', tokenize='trigram');
create trigger t_fkb_search_ai after insert on t_fkb begin insert into t_fkb_search(rowid, tjkh, kbh, xm, lxdh) values (new.iid, new.tjkh, new.kbh, new.xm, new.lxdh); end;
create trigger t_fkb_search_ad after delete on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, tjkh, kbh, xm, lxdh) values ('delete', old.iid, old.tjkh, old.kbh, old.xm, old.lxdh); end;
create trigger t_fkb_search_au after update of iid, tjkh, kbh, xm, lxdh on t_fkb begin insert into t_fkb_search(t_fkb_search, rowid, tjkh, kbh, xm, lxdh) values ('delete', old.iid, old.tjkh, old.kbh, old.xm, old.lxdh); insert into t_fkb_search(rowid, tjkh, kbh, xm, lxdh) values (new.iid, new.tjkh, new.kbh, new.xm, new.lxdh); end;
create virtual table t_jcxmb_search using fts5(tjmc, pyzjh, content='t_jcxmb', content_rowid='iid', tokenize='trigram');
create trigger t_jcxmb_search_ai after insert on t_jcxmb begin insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
create trigger t_jcxmb_search_ad after delete on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); end;
create trigger t_jcxmb_search_au after update of iid, tjmc, pyzjh on t_jcxmb begin insert into t_jcxmb_search(t_jcxmb_search, rowid, tjmc, pyzjh) values ('delete', old.iid, old.tjmc, old.pyzjh); insert into t_jcxmb_search(rowid, tjmc, pyzjh) values (new.iid, new.tjmc, new.pyzjh); end;
