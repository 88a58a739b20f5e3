-- The local file beside the program: scratch lines of the sheet being edited, print
-- tables and working tables. Always SQLite; dates are 'YYYY-MM-DD' text.

create table t_xhmxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  lxdh TEXT,
  nl TEXT,
  xb TEXT,
  xmmc TEXT,
  sl REAL,
  dj REAL,
  je REAL,
  zdjh TEXT
);

create table tb_khb (
  iid integer primary key autoincrement,
  djh TEXT,
  zdjh TEXT,
  lxdh TEXT,
  kpr TEXT,
  gsmc TEXT,
  jedx TEXT,
  dysj TEXT,
  tjkh TEXT,
  xm TEXT,
  xb TEXT,
  nl TEXT,
  ztjje REAL,
  jyje REAL,
  kzkkje REAL,
  kxje REAL,
  xjje REAL,
  zlje REAL,
  gsdz TEXT,
  drq TEXT,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  zdj REAL,
  zyhje REAL,
  zyhhje REAL,
  zysfje REAL,
  zwsfje REAL,
  skr TEXT,
  bzsm TEXT,
  sfrq TEXT
);
create index ix_tb_khb_zdjh on tb_khb (zdjh);

create table tb_mxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  xmmc TEXT,
  yhhje REAL,
  zdjh TEXT,
  ixh INTEGER,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  lxdh TEXT,
  dj REAL,
  yhje REAL,
  ysfje REAL,
  wsfje REAL,
  kpr TEXT,
  skr TEXT,
  bzsm TEXT,
  sfrq TEXT
);
create index ix_tb_mxb_zdjh on tb_mxb (zdjh, ixh);

create table t_jcxmlsb (
  iid integer primary key autoincrement,
  tjmc TEXT,
  je REAL,
  bzsm TEXT,
  lb TEXT,
  pyzjh TEXT,
  sfxz INTEGER
);

create table t_sftjb (
  iid integer primary key autoincrement,
  tjkje REAL,
  xjje REAL,
  zje REAL,
  ksrq TEXT,
  jsrq TEXT
);

create table x_hkbdy (
  iid integer primary key autoincrement,
  zddh TEXT,
  sgdh TEXT,
  qkdh TEXT,
  zy TEXT,
  hkje REAL,
  djrq TEXT,
  czy TEXT,
  lxdh TEXT,
  xsxm TEXT,
  bz TEXT,
  xsbh TEXT,
  gsmc TEXT,
  skr TEXT,
  jedx TEXT
);
